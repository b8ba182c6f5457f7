/*
 * Holds one translator for the program's own texts and one for Qt's, both living until the program
 * ends, and swaps them when the language is set.
 */
#include "ui/UiLanguage.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "platform/language.h"

namespace quelbrin {

namespace {

QTranslator& OwnTexts() {
  static QTranslator translator;
  return translator;
}

QTranslator& QtTexts() {
  static QTranslator translator;
  return translator;
}

}  // namespace

void UseLanguage(Language language) {
  SetMessageLanguage(language);
  // Both come out first, so a second call cannot leave the other language's translator installed
  // beside the new one.
  QCoreApplication::removeTranslator(&OwnTexts());
  QCoreApplication::removeTranslator(&QtTexts());
  if (language == Language::Japanese) {
    // Our sources are Japanese; Qt's own texts are English unless told otherwise.
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    // If the file cannot be loaded, Qt's texts stay English while the locale is Japanese all the
    // same.
    if (QtTexts().load(QStringLiteral("qtbase_ja"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
      QCoreApplication::installTranslator(&QtTexts());
    }
  } else {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    if (OwnTexts().load(QStringLiteral(":/i18n/quelbrin_en.qm")))
      QCoreApplication::installTranslator(&OwnTexts());
  }
}

}  // namespace quelbrin
