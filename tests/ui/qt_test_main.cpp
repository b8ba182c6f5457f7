// main() for widget tests: one QApplication for the whole test program.
#include <gtest/gtest.h>

#include <QApplication>

#include "ui/UiLanguage.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                  : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  // The texts these tests pin are the Japanese ones.
  quelbrin::UseLanguage(quelbrin::Language::Japanese);
#ifdef QUELBRIN_TEST_ENGLISH
  // Those of the English tests, after the Japanese ones as a run that changed its mind:
  // nothing of them may stay behind.
  quelbrin::UseLanguage(quelbrin::Language::English);
#endif
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
