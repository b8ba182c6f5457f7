#include "ui/FileLoader.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <cstdint>
#include <new>
#include <utility>

#include "platform/file_errors.h"
#include "platform/text_file.h"
#include "text/input_limits.h"
#include "ui/AppErrors.h"
#include "ui/LineView.h"
#include "ui/MemoryCheck.h"
#include "ui/QtBytes.h"

using quelbrin::ByteView;

namespace {

// A large file is read in turns of about this long, so that input is handled between them.
constexpr qint64 kTurnMs = 100;

}  // namespace

FileLoader::FileLoader(QObject* parent) : QObject(parent) {
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this,
          [this] { quelbrin::Guarded([this] { Continue(kTurnMs); }); });
}

FileLoader::~FileLoader() { Cancel(); }  // gives back the busy pointer

void FileLoader::Start(const QString& fileName) { Start(quelbrin::LocalPath(fileName), fileName); }

void FileLoader::Start(const std::string& path, const QString& shownName) {
  auto reader = std::make_unique<quelbrin::TextFileReader>(path);
  // A file larger than there is room for is refused before a byte of it is read, as one that
  // does not open is.
  quelbrin::RequireMemoryToOpen(shownName, reader->SizeHint(), 0, 0);
  Cancel();
  reader_ = std::move(reader);
  name_ = shownName;
  readBytes_ = 0;
  block_.resize(kBlockBytes);
  Continue(0);
}

// Reads blocks for about `turnMs` (at least one block); true once the file has ended. Reading
// stops at the first line longer than the window takes.
bool FileLoader::Read(qint64 turnMs) {
  QElapsedTimer turn;
  turn.start();
  for (;;) {
    const std::size_t n = reader_->Read(block_.data(), block_.size());
    if (n == 0) return true;
    lines_.AppendText(ByteView(block_.data(), n));
    readBytes_ += n;
    // The lines so far tell how many the rest holds; asked at every block, as a file of long
    // lines may go on with short ones.
    quelbrin::RequireMemoryToOpen(name_, reader_->SizeHint(), readBytes_, lines_.LineCount());
    if (lines_.LongestLine() > quelbrin::kMaxWindowLineBytes) {
      throw quelbrin::EFOpenError(quelbrin::FromQString(
          tr("ファイル \"%1\" には、ウィンドウが扱える %2 (%3 バイト) を超える行があります。"
             "長い行は quelbrin-decode で変換してください")
              .arg(
                  QFileInfo(name_).absoluteFilePath(),
                  QString::fromStdString(quelbrin::LimitUnits(quelbrin::kMaxWindowLineBytes)),
                  QString::fromStdString(quelbrin::GroupedDigits(quelbrin::kMaxWindowLineBytes)))));
    }
    // A short read is most likely the end, which one more read confirms.
    if (n == block_.size() && turnMs >= 0 && turn.elapsed() >= turnMs) return false;
  }
}

void FileLoader::Continue(qint64 turnMs) {
  bool ended = false;
  try {
    ended = Read(turnMs);
  } catch (const std::bad_alloc&) {
    // The estimate fell short: what was read is given back, and the input stays as it was.
    const QString name = name_;
    const std::uint64_t size = reader_->SizeHint();
    const std::uint64_t read = readBytes_;
    const std::uint64_t lines = lines_.LineCount();
    Cancel();
    quelbrin::ThrowOpenOutOfMemory(name, size, read, lines);
  } catch (...) {
    Cancel();
    throw;
  }
  if (ended) {
    Finish();
    return;
  }
  if (!busy_) {
    // Reading goes on between the user's input; the pointer says so until the file is in.
    QApplication::setOverrideCursor(Qt::BusyCursor);
    busy_ = true;
  }
  timer_.start(0);
}

void FileLoader::Finish() {
  lines_.EndText();
  quelbrin::text::LineStore lines = std::exchange(lines_, quelbrin::text::LineStore());
  const bool changed = reader_->SizeChanged();
  const QString name = name_;
  Cancel();
  if (OnLoaded) OnLoaded(name, std::move(lines), changed);
}

void FileLoader::Cancel() {
  timer_.stop();
  if (busy_) {
    QApplication::restoreOverrideCursor();
    busy_ = false;
  }
  reader_.reset();
  lines_.Clear();
  block_ = quelbrin::Bytes();
  name_.clear();
}
