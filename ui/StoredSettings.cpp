#include "ui/StoredSettings.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <utility>

#include "platform/settings_path.h"
#include "ui/AppErrors.h"
#include "ui/QtBytes.h"
#include "ui/options.h"

namespace quelbrin {

FormSettings PlacedOnScreens(const FormSettings& stored, const QWidget& window) {
  // Sizes at most the desktop's: larger ones only cost memory, and Qt's geometry could
  // overflow on them.
  const QScreen* display = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
  const QRect desktop =
      display ? display->virtualGeometry() : QRect(0, 0, kMaxCoordinate, kMaxCoordinate);
  FormSettings form = FitToDesktop(stored, desktop.width(), desktop.height());
  if (!form.top && !form.left) return form;
  const QRect wanted(form.left.value_or(window.x()), form.top.value_or(window.y()),
                     std::max(form.width, 1), std::max(form.height, 1));
  const QScreen* target = QGuiApplication::primaryScreen();
  qint64 overlap = 0;
  for (const QScreen* candidate : QGuiApplication::screens()) {
    const QRect common = candidate->geometry().intersected(wanted);
    const qint64 area = qint64{common.width()} * common.height();
    if (!common.isEmpty() && area > overlap) {
      overlap = area;
      target = candidate;
    }
  }
  if (target) {
    const QRect area = target->geometry();
    form = PlaceOnScreen(form, {area.x(), area.y(), area.width(), area.height()});
  }
  return form;
}

FormSettings StoredForm(const QWidget& window, int upperPaneHeight) {
  // Positions as move() takes them, sizes as resize() takes them.
  const QPoint frameOffset = window.pos() - window.geometry().topLeft();  // pos() has the frame
  const bool minimized = window.isMinimized();
  const QPoint topLeft = minimized ? window.normalGeometry().topLeft() + frameOffset : window.pos();
  const QSize size = minimized ? window.normalGeometry().size() : window.size();
  FormSettings form;
  form.top = topLeft.y();
  form.left = topLeft.x();
  form.height = size.height();
  form.width = size.width();
  form.splitter = upperPaneHeight;
  return form;
}

FontSettings FontSettingsOf(const QFont& font) {
  return {FromQString(font.family()), font.pointSize()};
}

QFont WithFontSettings(QFont font, const FontSettings& setting) {
  // Qt cannot hold a size below one point. A size larger than any window shows no text: the
  // panes take the largest they show.
  if (!setting.name.empty()) font.setFamily(ToQString(setting.name));
  if (setting.size > 0) font.setPointSize(std::min(setting.size, kMaxFontPoints));
  return font;
}

void ServeFromSettingsFile(TOptionsDlg* dialog, const QObject* context,
                           std::function<void(const FontAndOptions&)> apply) {
  QObject::connect(dialog, &TOptionsDlg::Opening, context, [dialog] {
    FontAndOptions settings;
    try {
      // The file as it is now, not what the window shows: it may have been edited since.
      settings = ReadFontAndOptions(SettingsFilePath(), dialog->Settings());
    } catch (const Exception& e) {
      // The dialog still opens, its controls as laid out.
      ShowErrorBox(e);
      return;
    }
    dialog->ShowSettings(settings);
  });
  QObject::connect(dialog, &TOptionsDlg::SettingsChosen, context,
                   [apply = std::move(apply)](const FontAndOptions& settings) {
                     try {
                       WriteFontAndOptions(SettingsFilePath(), settings);
                     } catch (const Exception& e) {
                       // Settings that could not be stored are not applied either; the dialog
                       // closes anyway.
                       ShowErrorBox(e);
                       return;
                     }
                     apply(settings);
                   });
}

}  // namespace quelbrin
