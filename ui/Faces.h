#pragma once
// The faces the window is laid out for, by the names the settings file and the options dialog
// know them by; where one is not installed, the application names a font that draws it.
#include <QStringView>

namespace quelbrin {

// The panes' text and their gutter, at kEditorPoints unless the settings say otherwise.
inline constexpr QStringView kEditorFace = u"ＭＳ ゴシック";
inline constexpr int kEditorPoints = 10;
// Proportional text: the forms (resources/*.ui) name it too.
inline constexpr QStringView kProportionalFace = u"ＭＳ Ｐゴシック";
// The menu bar.
inline constexpr QStringView kMenuFace = u"MS UI Gothic";

}  // namespace quelbrin
