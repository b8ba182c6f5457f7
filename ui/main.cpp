#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QLibraryInfo>
#include <QTranslator>

#include "AppErrors.h"
#include "Main.h"

namespace {

// The window's designed font names stay as they are; these installed fonts draw them.
void SubstituteJapaneseFonts() {
  QFont::insertSubstitution(QStringLiteral("ＭＳ ゴシック"), QStringLiteral("IPAGothic"));
  QFont::insertSubstitution(QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic"));
  QFont::insertSubstitution(QStringLiteral("MS UI Gothic"), QStringLiteral("IPAPGothic"));
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("quelbrin"));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/quelbrin.svg")));
  quelbrin::SetApplicationTitle(QStringLiteral("Quelbrin"));
  SubstituteJapaneseFonts();

  // The standard dialogs and buttons speak Japanese like the rest of the window.
  QTranslator qtTranslator;
  if (qtTranslator.load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QApplication::installTranslator(&qtTranslator);
  }

  TMainForm form;
  form.show();
  return QApplication::exec();
}
