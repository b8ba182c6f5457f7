#include "ui/SaveAs.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <exception>
#include <future>
#include <utility>

#include "engine/cp932.h"
#include "platform/text_file.h"
#include "text/line_join.h"
#include "ui/LargeText.h"

namespace quelbrin {
namespace {

// The lines joined by CR LF, a piece at a time: as they are, or read by the code page table as
// UTF-8, each piece whole lines, at least `pieceBytes` of them unless the text ends first.
class SavedPieces {
 public:
  struct Piece {
    std::unique_ptr<char[]> bytes;
    std::size_t size = 0;
    ByteView View() const { return {bytes.get(), size}; }
  };

  SavedPieces(std::shared_ptr<const text::LineSource> lines, bool utf8, std::size_t pieceBytes)
      : lines_(std::move(lines)), utf8_(utf8), pieceBytes_(std::max<std::size_t>(pieceBytes, 1)) {}
  bool AtEnd() const { return next_ == lines_->LineCount(); }
  std::size_t LinesDone() const { return next_; }
  std::size_t NoChar() const { return noChar_; }
  Piece Next() {
    const std::size_t first = next_;
    std::size_t bytes = 0;
    do {
      bytes += lines_->Line(next_).size() + (next_ > 0 ? text::kLineBreak.size() : 0);
      ++next_;
    } while (bytes < pieceBytes_ && !AtEnd());
    // At most three bytes of UTF-8 a byte.
    Piece piece{std::make_unique_for_overwrite<char[]>(utf8_ ? 3 * bytes : bytes), 0};
    char* at = piece.bytes.get();
    for (std::size_t k = first; k < next_; ++k) {
      if (k > 0) at = std::copy(text::kLineBreak.begin(), text::kLineBreak.end(), at);
      const ByteView line = lines_->Line(k);
      if (utf8_) {
        at = cp932::WriteUtf8(line, at, noChar_);
      } else if (!line.empty()) {
        std::memcpy(at, line.data(), line.size());
        at += line.size();
      }
    }
    piece.size = static_cast<std::size_t>(at - piece.bytes.get());
    return piece;
  }
  // The whole text's size, made once more for UTF-8; any thread. The code page's bytes are
  // written as they are, so their size is counted without copying them.
  static std::uint64_t Size(std::shared_ptr<const text::LineSource> lines, bool utf8) {
    if (!utf8) {
      const std::size_t count = lines->LineCount();
      std::uint64_t size = count > 0 ? (count - 1) * text::kLineBreak.size() : 0;
      for (std::size_t k = 0; k < count; ++k) size += lines->Line(k).size();
      return size;
    }
    SavedPieces all(std::move(lines), utf8, kLargeTextBytes);
    std::uint64_t size = 0;
    while (!all.AtEnd()) size += all.Next().size;
    return size;
  }

 private:
  std::shared_ptr<const text::LineSource> lines_;
  bool utf8_;
  std::size_t pieceBytes_;
  std::size_t next_ = 0;
  std::size_t noChar_ = 0;
};

// Save As's progress, shown after half a second. Cancel, Escape and closing give the save up
// only where that leaves the file as it was; in place, once the file is cut, none is offered.
class SaveProgress : public QProgressDialog {
 public:
  SaveProgress(const QString& label, const QString& cancel, bool cancellable, QWidget* parent)
      : QProgressDialog(parent), cancellable_(cancellable) {
    setLabelText(label);
    if (cancellable) {
      setCancelButtonText(cancel);
    } else {
      setCancelButton(nullptr);
    }
    setWindowModality(Qt::WindowModal);
    setAutoClose(false);
    setAutoReset(false);
    setRange(0, kSteps);
    setMinimumDuration(500);
    setValue(0);
  }
  static constexpr int kSteps = 1000;

 protected:
  void reject() override {
    if (cancellable_) cancel();
  }
  void closeEvent(QCloseEvent* event) override {
    if (cancellable_) {
      QProgressDialog::closeEvent(event);
    } else {
      event->ignore();
    }
  }

 private:
  bool cancellable_;
};

}  // namespace

std::size_t SaveLines(const std::string& path, const text::LineSource& lines, bool utf8) {
  const BusyCursor busy;
  const Bytes text = text::JoinLines(lines);
  std::size_t noChar = 0;
  if (utf8) {
    WriteTextFile(path, Cp932ToUtf8Counted(text, noChar));
  } else {
    WriteTextFile(path, text);
  }
  return noChar;
}

// The pieces are made here between events and written on another thread, one while the next
// is made; the last write syncs the file and puts it in place, which may take a while too.
bool SaveLinesInPieces(const std::string& path, std::shared_ptr<const text::LineSource> lines,
                       bool utf8, std::size_t pieceBytes, QWidget* parent, std::size_t& noChar) {
  using namespace std::chrono_literals;
  TextFileWriter writer(path);  // refuses before anything is written
  const bool inPlace = writer.Method() == WriteMethod::kInPlace;
  // The window's texts, translated with its own.
  SaveProgress progress(QCoreApplication::translate("TMainForm", "出力を保存しています…"),
                        QCoreApplication::translate("TMainForm", "キャンセル"), !inPlace, parent);
  SavedPieces pieces(lines, utf8, pieceBytes);
  const std::size_t count = std::max<std::size_t>(lines->LineCount(), 1);

  std::future<void> writing;
  bool begun = false;
  bool finishing = false;
  // The next step, or false when everything is written; raises what the writer raised.
  const auto advance = [&] {
    if (writing.valid()) writing.get();
    if (finishing) return false;
    if (pieces.AtEnd()) {
      writing = std::async(std::launch::async, [&writer] { writer.Finish(); });
      finishing = true;
      return true;
    }
    // In place the file is cut at the first piece, with room claimed for the whole text.
    const bool first = !std::exchange(begun, true);
    writing = std::async(std::launch::async,
                         [&writer, lines, utf8, first, inPlace, piece = pieces.Next()] {
                           if (first) writer.Begin(inPlace ? SavedPieces::Size(lines, utf8) : 0);
                           writer.Write(piece.View());
                         });
    progress.setValue(static_cast<int>(pieces.LinesDone() * SaveProgress::kSteps / count));
    return true;
  };

  std::exception_ptr failure;
  bool cancelled = false;
  bool more = true;
  QEventLoop loop;
  QTimer tick;
  tick.setSingleShot(true);
  QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
    // A piece is written in about a millisecond: waiting for it here a little at a time goes on
    // at once when it is done, where a timer would add its own delay to every piece.
    if (writing.valid() && writing.wait_for(2ms) != std::future_status::ready) {
      tick.start(0);
      return;
    }
    if (!finishing && !inPlace && progress.wasCanceled()) {
      cancelled = true;
    } else {
      try {
        more = advance();
      } catch (...) {
        failure = std::current_exception();
      }
    }
    if (cancelled || failure || !more) {
      loop.quit();
    } else {
      tick.start(0);
    }
  });
  tick.start(0);
  loop.exec();
  tick.stop();
  if (cancelled) {
    if (writing.valid()) writing.wait();  // the new file goes with the writer
    return false;
  }
  if (failure) std::rethrow_exception(failure);
  // The loop ends early when the application does: the save is carried through all the same.
  while (more) more = advance();
  noChar = pieces.NoChar();
  return true;
}

}  // namespace quelbrin
