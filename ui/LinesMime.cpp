#include "ui/LinesMime.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDataStream>
#include <QEventLoop>
#include <QIODevice>
#include <QList>
#include <QMimeData>
#include <QPointer>
#include <QTimer>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <future>
#include <new>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include "engine/cp932.h"
#include "text/display_text.h"
#include "text/line_join.h"
#include "text/line_source.h"
#include "ui/LargeText.h"
#include "ui/QtBytes.h"

namespace quelbrin {
namespace {

// How long the data made for one request is kept for the next: a paste may ask twice, a
// clipboard manager asks at once and the paste later.
constexpr int kKeptMs = 10000;

const QString& TextType() {
  static const QString type = QStringLiteral("text/plain");
  return type;
}

const QString& LinesType() {
  static const QString type = QString::fromLatin1(kLinesMimeType);
  return type;
}

enum Form { kText, kLines, kForms };

// A selection as Copy took it: its lines as they were then, shared with the pane's store.
class Selection {
 public:
  Selection(std::shared_ptr<const text::LineSource> lines, std::size_t from, std::size_t to)
      : lines_(std::move(lines)), from_(from), to_(to) {}
  std::size_t Count() const { return lines_->LineCount(); }
  // Line `k` as far as it is selected.
  ByteView Line(std::size_t k) const {
    ByteView line = lines_->Line(k);
    if (k + 1 == Count()) line = line.substr(0, to_);
    if (k == 0) line.remove_prefix(std::min(from_, line.size()));
    return line;
  }
  std::size_t ByteCount() const {
    std::size_t bytes = 0;
    for (std::size_t k = 0; k < Count(); ++k) bytes += Line(k).size();
    return bytes;
  }
  // The size of the exact bytes' data.
  std::size_t LinesSize(std::size_t byteCount) const { return 4 + 4 * Count() + byteCount; }
  // One form of the data, on any thread.
  QByteArray Make(Form form) const {
    const std::size_t bytes = ByteCount();
    if (form == kLines) {
      // As QDataStream writes a QList<QByteArray>: the count, then each length and its bytes,
      // the numbers in 32 bits, big-endian.
      QByteArray out(static_cast<qsizetype>(LinesSize(bytes)), Qt::Uninitialized);
      char* at = out.data();
      qToBigEndian(static_cast<quint32>(Count()), at);
      at += 4;
      for (std::size_t k = 0; k < Count(); ++k) {
        const ByteView line = Line(k);
        qToBigEndian(static_cast<quint32>(line.size()), at);
        at += 4;
        if (!line.empty()) std::memcpy(at, line.data(), line.size());
        at += line.size();
      }
      return out;
    }
    // Room for the most UTF-8 there can be: only what is written takes memory.
    QByteArray out(static_cast<qsizetype>(3 * bytes + Count()), Qt::Uninitialized);
    char* at = out.data();
    std::size_t noChar = 0;
    for (std::size_t k = 0; k < Count(); ++k) {
      if (k > 0) *at++ = '\n';
      at = cp932::WriteUtf8(Line(k), at, noChar);
    }
    out.truncate(at - out.data());
    out.squeeze();
    return out;
  }

 private:
  std::shared_ptr<const text::LineSource> lines_;
  std::size_t from_;
  std::size_t to_;
};

// Until `making` is ready, the window goes on answering: painting, timers, other programs'
// requests for the clipboard (a second one for the same data waits in turn). Input waits, so
// that no copy of the user's replaces the data being made for the request on the stack.
void WaitAnswering(const std::shared_future<QByteArray>& making) {
  using namespace std::chrono_literals;
  if (making.wait_for(0s) == std::future_status::ready) return;
  if (QCoreApplication::instance() != nullptr && !QCoreApplication::closingDown()) {
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
      if (making.wait_for(0s) == std::future_status::ready) loop.quit();
    });
    poll.start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
  }
  making.wait();  // the loop ends early when the application does
}

// What has been made of a selection: one form kept at a time, and the forms being made, shared
// with the requests that wait for them, so that it outlives data the clipboard let go meanwhile.
class Made {
 public:
  explicit Made(std::shared_ptr<const Selection> selection) : selection_(std::move(selection)) {}
  QByteArray Get(Form form) {
    if (keptForm_ == form && !kept_.isNull()) return kept_;
    kept_ = QByteArray();
    if (!bytes_) bytes_ = selection_->ByteCount();
    QByteArray made;
    // A large selection's data is made on another thread (about a tenth of a second per 100 MB).
    if (!IsLargeText(*bytes_)) {
      made = selection_->Make(form);
    } else {
      if (!making_[form].valid()) {
        try {
          making_[form] = std::async(std::launch::async, [selection = selection_, form] {
                            return selection->Make(form);
                          }).share();
        } catch (const std::system_error&) {
          // No thread to spare: made here.
          std::promise<QByteArray> now;
          now.set_value(selection_->Make(form));
          making_[form] = now.get_future().share();
        }
      }
      const std::shared_future<QByteArray> making = making_[form];
      WaitAnswering(making);
      made = making.get();
      making_[form] = {};
    }
    keptForm_ = form;
    kept_ = made;
    return made;
  }
  void Forget() { kept_ = QByteArray(); }
  std::size_t ByteCount() {
    if (!bytes_) bytes_ = selection_->ByteCount();
    return *bytes_;
  }

 private:
  std::shared_ptr<const Selection> selection_;
  std::optional<std::size_t> bytes_;
  Form keptForm_ = kText;
  QByteArray kept_;
  std::shared_future<QByteArray> making_[kForms];
};

class LazyLines final : public QMimeData {
 public:
  explicit LazyLines(std::shared_ptr<const Selection> selection)
      : selection_(selection), made_(std::make_shared<Made>(std::move(selection))) {
    forget_.setSingleShot(true);
    forget_.setInterval(kKeptMs);
    connect(&forget_, &QTimer::timeout, this, [made = made_] { made->Forget(); });
  }
  const Selection& Lines() const { return *selection_; }
  std::shared_ptr<const Selection> SharedLines() const { return selection_; }
  std::size_t ByteCount() const { return made_->ByteCount(); }
  QStringList formats() const override { return {TextType(), LinesType()}; }

 protected:
  QVariant retrieveData(const QString& type, QMetaType) const override {
    Form form = kForms;
    if (type == TextType()) form = kText;
    if (type == LinesType()) form = kLines;
    if (form == kForms) return {};
    // While a large selection is made the clipboard may let this data go (another program took
    // the clipboard): after the wait only what is held here is used.
    const std::shared_ptr<Made> made = made_;
    QPointer<LazyLines> self(const_cast<LazyLines*>(this));
    QByteArray data;
    try {
      data = made->Get(form);
    } catch (const std::bad_alloc&) {
      return {};  // too large to hand over: nothing, as for a format the data lacks
    }
    if (self) self->forget_.start();
    return data;
  }

 private:
  std::shared_ptr<const Selection> selection_;
  std::shared_ptr<Made> made_;
  QTimer forget_;
};

}  // namespace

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

QMimeData* NewLinesMimeData(std::shared_ptr<const text::LineSource> lines, std::size_t from,
                            std::size_t to) {
  return new LazyLines(std::make_shared<const Selection>(std::move(lines), from, to));
}

bool OffersText(const QMimeData* data) {
  return data && (data->hasText() || data->hasFormat(LinesType()));
}

bool LinesFromMimeData(const QMimeData* data, std::vector<Bytes>* lines) {
  if (const auto* own = dynamic_cast<const LazyLines*>(data)) {
    const Selection& selection = own->Lines();
    lines->clear();
    lines->reserve(selection.Count());
    for (std::size_t k = 0; k < selection.Count(); ++k) lines->emplace_back(selection.Line(k));
    return true;
  }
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

std::function<Bytes()> OwnLinesJoined(const QMimeData* data) {
  const auto* own = dynamic_cast<const LazyLines*>(data);
  if (own == nullptr) return {};
  return [selection = own->SharedLines()] {
    return text::JoinLines(selection->Count(), [&](std::size_t k) { return selection->Line(k); });
  };
}

std::size_t LinesDataSize(const QMimeData* data) {
  if (const auto* own = dynamic_cast<const LazyLines*>(data)) {
    return own->Lines().LinesSize(own->ByteCount());
  }
  if (data == nullptr || !data->hasFormat(LinesType())) return 0;
  return static_cast<std::size_t>(data->data(LinesType()).size());
}

}  // namespace quelbrin
