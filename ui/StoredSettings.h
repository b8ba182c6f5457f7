#pragma once
// The settings file's values as the window applies and keeps them: the window's place on the
// screens, its bounds at closing, the panes' fonts, and the options dialog's values.
#include <QFont>
#include <functional>

#include "platform/settings.h"

class QObject;
class QWidget;
class TOptionsDlg;

namespace quelbrin {

// Where the stored `form` puts `window`: sizes at most the desktop's, and a stored position
// moved to show at least part of the window, on the screen the stored bounds overlap most,
// else on the primary one.
FormSettings PlacedOnScreens(const FormSettings& form, const QWidget& window);
// `window`'s bounds as a restart puts them back (a minimised window keeps its last normal
// ones), with the upper pane's height.
FormSettings StoredForm(const QWidget& window, int upperPaneHeight);

FontSettings FontSettingsOf(const QFont& font);
// `font` with the stored face and size; everything else about it stays. An empty face or a
// size below one point keeps what `font` has.
QFont WithFontSettings(QFont font, const FontSettings& setting);

// Serves `dialog` from the settings file: it shows the file's values when it opens, and the
// values chosen on OK are stored there and then handed to `apply`. An error is shown, and
// values that could not be stored are not applied. The dialog is served while `context` lives.
void ServeFromSettingsFile(TOptionsDlg* dialog, const QObject* context,
                           std::function<void(const FontAndOptions&)> apply);

}  // namespace quelbrin
