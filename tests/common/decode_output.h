#pragma once
// What quelbrin-decode gives for a file, for the tests that hold the window to the command. The
// including test defines QUELBRIN_DECODE, the built command's path.
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <optional>
#include <string>

namespace quelbrin::test {

// The file Save As writes for the output that `--window-rules` and `encodingOption` give over
// the file at `path`: the command's lines with CR LF between them and none after the last.
// Nothing when the command did not end or its output did not end with a line break.
inline std::optional<std::string> SavedWindowRulesOutput(const QString& path,
                                                         const QString& encodingOption) {
  QProcess decode;
  decode.start(QString::fromUtf8(QUELBRIN_DECODE),
               {QStringLiteral("--window-rules"), encodingOption, path});
  if (!decode.waitForFinished(30000)) return std::nullopt;
  QByteArray output = decode.readAllStandardOutput();
  if (!output.endsWith('\n')) return std::nullopt;
  output.chop(1);
  output.replace("\n", "\r\n");
  return output.toStdString();
}

}  // namespace quelbrin::test
