#include "ui/LinesMime.h"

#include <QByteArray>
#include <QDataStream>
#include <QIODevice>
#include <QList>
#include <QMimeData>
#include <string_view>

#include "text/display_text.h"

namespace quelbrin {

QString PlainText(QStringView display) {
  QString text = display.toString();
  for (QChar& c : text) {
    const int byte = text::StandInByte(c.unicode());
    if (byte < 0) continue;
    // What Save As in UTF-8 writes for the byte: its character, U+FFFD where it starts none.
    const char one = static_cast<char>(byte);
    const text::DisplayStep step = text::StepDisplay(std::string_view(&one, 1));
    c = step.character == text::kNoCharacter ? QChar(QChar::ReplacementCharacter)
                                             : QChar(static_cast<char16_t>(step.character));
  }
  return text;
}

QString QtPlainText(QString selected) {
  for (QChar& c : selected) {
    if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator) {
      c = u'\n';
    } else if (c == QChar::Nbsp) {
      c = u' ';
    }
  }
  return selected;
}

QMimeData* NewLinesMimeData(QStringView display, const std::vector<Bytes>& lines) {
  auto* data = new QMimeData;
  data->setText(PlainText(display));
  // A list, not the lines joined: a line may hold CR and LF bytes of its own.
  QList<QByteArray> list;
  list.reserve(static_cast<qsizetype>(lines.size()));
  for (const Bytes& line : lines) {
    list.append(QByteArray(line.data(), static_cast<qsizetype>(line.size())));
  }
  QByteArray payload;
  QDataStream out(&payload, QIODevice::WriteOnly);
  out << list;
  data->setData(QString::fromLatin1(kLinesMimeType), payload);
  return data;
}

bool LinesFromMimeData(const QMimeData* data, std::vector<Bytes>* lines) {
  const QString type = QString::fromLatin1(kLinesMimeType);
  if (data == nullptr || !data->hasFormat(type)) return false;
  const QByteArray payload = data->data(type);
  QDataStream in(payload);
  QList<QByteArray> list;
  in >> list;
  if (in.status() != QDataStream::Ok || list.isEmpty()) return false;
  lines->clear();
  lines->reserve(static_cast<std::size_t>(list.size()));
  for (const QByteArray& line : list) lines->emplace_back(line.constData(), line.size());
  return true;
}

}  // namespace quelbrin
