#include "cli/stream_decode.h"

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "cli/decode_options.h"
#include "cli/exit_status.h"
#include "cli/messages.h"
#include "engine/conversion_run.h"
#include "engine/cp932.h"
#include "engine/errors.h"
#include "engine/line_convert.h"
#include "engine/percent_decode.h"
#include "platform/language.h"
#include "text/line_splitter.h"

namespace quelbrin::cli {
namespace {

// Room for a code name, its TAB and the line break.
constexpr std::size_t kNameRoom = 32;
// Never more blocks in flight than this, however many jobs: it bounds the memory.
constexpr std::size_t kMaxSlots = 24;
// The most one read asks for.
constexpr std::size_t kReadPiece = std::size_t{1} << 20;

struct Settings {
  Settings(const DecodeOptions& options, const StreamLimits& limits)
      : mode(options.mode),
        encoding(options.encoding),
        filter(options.filter),
        maxLine(limits.maxLine),
        beforeGrowing(limits.beforeGrowing) {
    if (options.prefer == Prefer::Euc) preferredCode = kCodeEuc;
    if (options.prefer == Prefer::Sjis) preferredCode = kCodeSjis;
    line.backslashX = options.backslashX;
    line.preferredCode = preferredCode;
  }
  Settings(const Settings&) = delete;
  Settings& operator=(const Settings&) = delete;

  OutputMode mode;
  OutputEncoding encoding;
  bool filter;
  std::size_t maxLine;
  std::function<void(GrowingBuffer, std::size_t)> beforeGrowing;
  Bytes preferredCode;
  LineSettings line;
  Language language = MessageLanguage();
};

// Input bytes grown with realloc: large sizes live in mappings of their own, which grow
// without copying and take memory only where bytes were read.
class RawBuffer {
 public:
  RawBuffer() = default;
  ~RawBuffer() { std::free(data_); }
  RawBuffer(const RawBuffer&) = delete;
  RawBuffer& operator=(const RawBuffer&) = delete;

  char* Data() noexcept { return data_; }
  std::size_t Capacity() const noexcept { return capacity_; }
  void Reserve(std::size_t capacity) {
    if (capacity <= capacity_) return;
    void* p = std::realloc(data_, capacity);
    if (p == nullptr) throw std::bad_alloc();
    data_ = static_cast<char*>(p);
    capacity_ = capacity;
  }
  void Release() noexcept {
    std::free(data_);
    data_ = nullptr;
    capacity_ = 0;
  }

 private:
  char* data_ = nullptr;
  std::size_t capacity_ = 0;
};

struct Message {
  std::size_t line;  // 0-based, within its block
  Bytes text;        // UTF-8, one line, without its LF
};

struct Block {
  // Filled by the reader.
  RawBuffer input;
  std::size_t size = 0;  // bytes read
  std::size_t end = 0;   // the block's lines lie before this; [end, size) goes on to the next block
  bool atEnd = false;    // the input ends here: [last break, end) is the last line
  bool emitTail = false;
  bool tooLong = false;         // the block's first line is longer than the limit and ends the run
  bool onReaderThread = false;  // converted by the reader, so no other thread touches it
  // Filled by the converter.
  Bytes output;
  std::vector<Message> messages;
  std::size_t lines = 0;     // lines converted
  bool ended = false;        // an error ended the run at the last line converted
  bool outOfMemory = false;  // memory ran out at `failedLine`, which ends the run
  std::size_t failedLine = 0;
  bool done = false;
};

void AddMessage(Block& block, std::size_t line, ByteView cp932Text) {
  block.messages.push_back({line, EngineMessageUtf8(cp932Text)});
}

class BlockConverter {
 public:
  explicit BlockConverter(const Settings& settings) : settings_(settings) {}

  void Convert(Block& block) {
    block.output.clear();
    block.messages.clear();
    block.lines = 0;
    block.ended = false;
    block.outOfMemory = false;
    outputMark_ = 0;
    messagesMark_ = 0;
    try {
      ConvertLines(block);
    } catch (const std::bad_alloc&) {
      // The line that memory could not hold ends the run; the lines before it stay as they
      // were converted (neither shrinking call allocates).
      block.output.resize(outputMark_);
      block.messages.erase(block.messages.begin() + static_cast<std::ptrdiff_t>(messagesMark_),
                           block.messages.end());
      block.lines = block.lines == 0 ? 0 : block.lines - 1;
      block.failedLine = block.lines;
      block.outOfMemory = true;
      block.ended = true;
    }
  }

  // Lets go of memory that one very long line left behind.
  void Trim(std::size_t keep) {
    if (line_.capacity() > keep) Bytes().swap(line_);
    if (scratch_.line.capacity() > keep) Bytes().swap(scratch_.line);
    if (scratch_.converted.capacity() > keep) Bytes().swap(scratch_.converted);
    if (unescaped_.capacity() > keep) Bytes().swap(unescaped_);
    if (decoded_.capacity() > keep) Bytes().swap(decoded_);
  }

 private:
  void ConvertLines(Block& block) {
    if (block.tooLong) {
      block.messages.push_back({0, TextOf(Text::LineTooLong, std::to_string(settings_.maxLine))});
      block.ended = true;
      return;
    }
    text::LineReader lines(ByteView(block.input.Data(), block.end));
    ByteView line;
    while (lines.Next(line)) {
      if (!Line(block, line)) return;
    }
    // The text after the last break is the last line; with --filter a break at the very
    // end ends the last line and starts no empty one.
    if (block.atEnd && block.emitTail && (!lines.Rest().empty() || !settings_.filter)) {
      Line(block, lines.Rest());
    }
  }

  // Converts one line; false when the run ends at it.
  bool Line(Block& block, ByteView line) {
    const std::size_t index = block.lines++;
    outputMark_ = block.output.size();
    messagesMark_ = block.messages.size();
    LineResult result;
    const bool codes = settings_.mode == OutputMode::Codes;
    const auto shown = [](const LineResult& r) {
      return r.kind == LineKind::Converted || r.kind == LineKind::Empty;
    };
    const std::size_t base = block.output.size();
    if (settings_.encoding == OutputEncoding::Cp932) {
      // Straight into the block, with room for the code name and the break, so that a
      // very long line is not copied once more.
      Room(block.output, base + line.size() + kNameRoom);
      result = ConvertLine(line, settings_.line, scratch_, block.output);
    } else {
      line_.clear();
      Room(line_, line.size());
      result = ConvertLine(line, settings_.line, scratch_, line_);
    }
    if (settings_.filter && (result.kind == LineKind::NoOutput || ReadOnlyInPart(result, line))) {
      block.output.resize(base);
      Unconverted(block, line, index);
      return true;
    }
    if (settings_.encoding == OutputEncoding::Cp932) {
      if (shown(result)) {
        if (codes) {
          const ByteView name = result.kind == LineKind::Empty ? kNoCodeName : result.codeName;
          block.output.insert(base, 1, '\t');
          block.output.insert(base, name.data(), name.size());
        }
        block.output.push_back('\n');
      }
    } else if (shown(result)) {
      if (codes) {
        block.output += result.kind == LineKind::Empty ? kNoCodeName : result.codeName;
        block.output.push_back('\t');
      }
      cp932::AppendToUtf8(line_, block.output);
      block.output.push_back('\n');
    }
    if (settings_.filter && !shown(result)) {
      // Input and output lines stay paired: a line in error as it came in.
      if (codes) {
        block.output += kNoCodeName;
        block.output.push_back('\t');
      }
      block.output += line;
      block.output.push_back('\n');
    }
    if (result.kind == LineKind::InvalidEscape || result.kind == LineKind::CutShortEscape) {
      // The error's own message, without the window's framing: on one line after the
      // line's number it says all the window's four lines say.
      AddMessage(block, index, LineErrorMessage(result, settings_.language));
      // An escape cut short ends the window's run. A filter's input may be any piece of a
      // larger one, so there it ends only its own line.
      if (result.kind == LineKind::CutShortEscape && !settings_.filter) {
        block.ended = true;
        return false;
      }
    }
    return true;
  }

  // The run reads a line only up to its first NUL. The error it found there may lie in an
  // escape that the NUL cut; rare enough to look for a NUL only then.
  static bool ReadOnlyInPart(const LineResult& result, ByteView line) {
    if (result.endedAtNul) return true;
    return (result.kind == LineKind::InvalidEscape || result.kind == LineKind::CutShortEscape) &&
           line.find('\0') != ByteView::npos;
  }

  // A line that the filter writes unconverted: one the window shows nothing for (binary,
  // or with a UTF-16 byte-order mark) or one with a NUL, percent-decoded to its end, a NUL
  // being a byte like any other; with an escape in error anywhere, as it came in.
  void Unconverted(Block& block, ByteView line, std::size_t index) {
    ByteView prepared = line;
    if (settings_.line.backslashX && line.find('\\') != ByteView::npos) {
      unescaped_.assign(line);
      ReplaceBackslashX(unescaped_);
      prepared = unescaped_;
    }
    Room(decoded_, prepared.size());
    decoded_.resize(prepared.size());
    const DecodeResult decoded = PercentDecodeWholeTo(prepared, decoded_.data());
    if (settings_.mode == OutputMode::Codes) {
      block.output += kNoCodeName;
      block.output.push_back('\t');
    }
    if (decoded.error == DecodeError::None) {
      block.output.append(decoded_.data(), decoded.count);
    } else {
      block.output += line;
    }
    block.output.push_back('\n');
    if (decoded.error == DecodeError::InvalidEscape) {
      AddMessage(block, index,
                 InvalidEscapeMessage(prepared.substr(decoded.count, 3), decoded.count + 1,
                                      settings_.language));
    } else if (decoded.error == DecodeError::CutShortEscape) {
      AddMessage(block, index, CutShortEscapeMessage(decoded.count + 1, settings_.language));
    }
  }

  // Room for `size` bytes in `buffer`; the test hook hears of it first when it grows.
  void Room(Bytes& buffer, std::size_t size) {
    if (size <= buffer.capacity()) return;
    if (settings_.beforeGrowing) settings_.beforeGrowing(GrowingBuffer::Conversion, size);
    buffer.reserve(size);
  }

  const Settings& settings_;
  LineScratch scratch_;
  Bytes line_;  // one line's output, when it is not appended to the block as it stands
  Bytes unescaped_;
  Bytes decoded_;
  // What the block held before the line being converted, kept if memory runs out in it.
  std::size_t outputMark_ = 0;
  std::size_t messagesMark_ = 0;
};

// Threads that convert submitted blocks, in any order; the reader writes them in order.
class ConverterPool {
 public:
  // As many threads as can be started, up to `threads`; throws only when not one can be.
  // At most `slots` blocks are submitted at once.
  ConverterPool(std::size_t threads, std::size_t slots, const Settings& settings) : queue_(slots) {
    threads_.reserve(threads);
    try {
      for (std::size_t i = 0; i < threads; ++i)
        threads_.emplace_back([this, &settings] { Work(settings); });
    } catch (const std::exception&) {
      // Under a limit on memory or processes (std::system_error, std::bad_alloc): fewer
      // threads do the same work. Never leave a started thread unjoined.
      if (threads_.empty()) throw;
    }
  }
  ~ConverterPool() {
    {
      const std::lock_guard lock(mutex_);
      quit_ = true;
    }
    work_.notify_all();
    for (std::thread& t : threads_) t.join();
  }
  ConverterPool(const ConverterPool&) = delete;
  ConverterPool& operator=(const ConverterPool&) = delete;

  // Allocates nothing: memory may be short by now.
  void Submit(Block& block) {
    {
      const std::lock_guard lock(mutex_);
      block.done = false;
      queue_[(head_ + queued_) % queue_.size()] = &block;
      ++queued_;
    }
    work_.notify_one();
  }

  void Wait(Block& block) {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&block] { return block.done; });
  }

 private:
  void Work(const Settings& settings) {
    BlockConverter converter(settings);
    for (;;) {
      Block* block = nullptr;
      {
        std::unique_lock lock(mutex_);
        work_.wait(lock, [this] { return quit_ || queued_ > 0; });
        if (quit_) return;
        block = queue_[head_];
        head_ = (head_ + 1) % queue_.size();
        --queued_;
      }
      converter.Convert(*block);
      {
        const std::lock_guard lock(mutex_);
        block->done = true;
      }
      done_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable work_;
  std::condition_variable done_;
  std::vector<Block*> queue_;  // a ring of the blocks submitted and not yet taken
  std::size_t head_ = 0;
  std::size_t queued_ = 0;
  bool quit_ = false;
  std::vector<std::thread> threads_;
};

// Where the last line of `block` that is known to be whole ends.
std::size_t WholeLinesEnd(Block& block) noexcept {
  return text::WholeLinesEnd(ByteView(block.input.Data(), block.size));
}

class Run {
 public:
  Run(const DecodeOptions& options, const ReadFunction& read, std::string_view inputName,
      FdWriter& out, FdWriter& err, const StreamLimits& limits)
      : settings_(options, limits),
        read_(read),
        inputName_(inputName),
        out_(out),
        err_(err),
        limits_(limits),
        converter_(settings_) {
    const std::size_t jobs = static_cast<std::size_t>(std::max(options.jobs, 1));
    const std::size_t slots = jobs == 1 ? 2 : std::clamp<std::size_t>(2 * jobs, 2, kMaxSlots);
    for (std::size_t i = 0; i < slots; ++i) slots_.push_back(std::make_unique<Block>());
    threads_ = jobs > 1 ? std::min(jobs, slots) : 0;
  }
  ~Run() { pool_.reset(); }  // the threads stop before the blocks go
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  // Reads, converts and writes the whole input; false when the run was ended early.
  bool Go() {
    Block* previous = nullptr;
    bool atEnd = false;
    while (!atEnd) {
      if (next_ - written_ == slots_.size() && !WriteNext()) return false;
      Block& block = Slot(next_);
      try {
        Fill(block, previous, atEnd);
      } catch (const std::bad_alloc&) {
        // The line that the reader could not hold ends the run after every line before it.
        if (!WriteAll()) return false;
        OutOfMemoryAt(lineBase_ + 1);
        return false;
      }
      if (readError_ != 0) break;
      ++next_;
      // A very long line is converted alone, on this thread, once everything before it
      // is written: two of them in flight would cost twice its memory.
      const bool large = block.size > 4 * limits_.blockSize;
      // An input that fits in one block is done before threads could start.
      block.onReaderThread = threads_ == 0 || large || (atEnd && written_ + 1 == next_);
      if (!block.onReaderThread && !pool_ && !StartPool()) block.onReaderThread = true;
      if (!block.onReaderThread) {
        pool_->Submit(block);
      } else {
        while (written_ + 1 < next_) {
          if (!WriteNext()) return false;
        }
        block.done = false;
        converter_.Convert(block);
        block.done = true;
        if (!WriteNext()) return false;
        if (large) converter_.Trim(2 * limits_.blockSize);
      }
      if (block.tooLong) return WriteAll();
      previous = &block;
    }
    return WriteAll();
  }

  bool MessageShown() const noexcept { return messageShown_; }
  bool Ended() const noexcept { return ended_; }
  int ReadError() const noexcept { return readError_; }
  std::size_t BytesRead() const noexcept { return total_; }

 private:
  Block& Slot(std::size_t index) { return *slots_[index % slots_.size()]; }

  // False when no thread can be started: this thread converts every block then.
  bool StartPool() {
    try {
      pool_ = std::make_unique<ConverterPool>(threads_, slots_.size(), settings_);
      return true;
    } catch (const std::exception&) {
      // Not one thread, or not the pool itself: this thread does the work.
    }
    threads_ = 0;
    return false;
  }

  // Room for `capacity` bytes of input; the test hook hears of it first when it grows.
  void Room(RawBuffer& buffer, std::size_t capacity) {
    if (capacity <= buffer.Capacity()) return;
    if (limits_.beforeGrowing) limits_.beforeGrowing(GrowingBuffer::Input, capacity);
    buffer.Reserve(capacity);
  }

  void OutOfMemoryAt(std::size_t lineNumber) {
    err_.Append(LinePrefix(inputName_, lineNumber));
    err_.Append(TextOf(Text::OutOfMemory));
    err_.Append('\n');
    ended_ = true;
  }

  void Fill(Block& block, Block* previous, bool& atEnd) {
    const std::size_t carry = previous != nullptr ? previous->size - previous->end : 0;
    if (block.input.Capacity() > 4 * limits_.blockSize) block.input.Release();
    Room(block.input, std::max(limits_.blockSize, 2 * carry));
    if (carry > 0) std::memcpy(block.input.Data(), previous->input.Data() + previous->end, carry);
    // What is left of a very long line's block is not needed any more.
    if (previous != nullptr && previous->onReaderThread &&
        previous->input.Capacity() > 4 * limits_.blockSize) {
      previous->input.Release();
      previous->size = previous->end = 0;
    }
    block.size = carry;
    block.end = 0;
    block.atEnd = false;
    block.emitTail = false;
    block.tooLong = false;
    std::size_t firstBreak = text::FindBreak(ByteView(block.input.Data(), carry));
    for (;;) {
      if (block.size == block.input.Capacity()) {
        // Without a break the search from the end would cross the whole long line anew.
        block.end = firstBreak < block.size ? WholeLinesEnd(block) : 0;
        if (block.end > 0) return;
        // One line fills the buffer, and it is no longer than the limit (the read that made
        // it longer ended the block): the buffer grows, but only up to a line of the limit
        // and its CR LF, past which the line is too long whatever follows.
        Room(block.input, std::min(2 * block.input.Capacity(), limits_.maxLine + 2));
      }
      // In pieces, so that an endless line is caught soon after it passes the limit.
      const std::size_t room =
          std::min(block.input.Capacity() - block.size, std::max(limits_.blockSize, kReadPiece));
      const long got = read_(block.input.Data() + block.size, room);
      if (got < 0) {
        readError_ = static_cast<int>(-got);
        return;
      }
      if (got == 0) break;
      const std::size_t from = block.size;
      block.size += static_cast<std::size_t>(got);
      total_ += static_cast<std::size_t>(got);
      if (firstBreak == from) {
        firstBreak = text::FindBreak(ByteView(block.input.Data(), block.size), from);
      }
      if (firstBreak > limits_.maxLine) {
        block.tooLong = true;
        return;
      }
      // Enough for a block once a line is whole: a grown buffer need not be filled.
      if (block.size >= limits_.blockSize && firstBreak < block.size) {
        block.end = WholeLinesEnd(block);
        if (block.end > 0) return;
      }
    }
    atEnd = true;
    block.atEnd = true;
    block.end = block.size;
    block.emitTail = total_ > 0;
  }

  // Writes the oldest block in flight; false when the run ends there.
  bool WriteNext() {
    Block& block = Slot(written_++);
    if (pool_) pool_->Wait(block);
    out_.Append(block.output);
    for (const Message& m : block.messages) {
      err_.Append(LinePrefix(inputName_, lineBase_ + m.line + 1));
      err_.Append(m.text);
      err_.Append('\n');
      messageShown_ = true;
    }
    if (block.outOfMemory) OutOfMemoryAt(lineBase_ + block.failedLine + 1);
    lineBase_ += block.lines;
    if (block.output.capacity() > 4 * limits_.blockSize) Bytes().swap(block.output);
    if (block.ended) ended_ = true;
    return !ended_ && !out_.Failed();
  }

  bool WriteAll() {
    while (written_ < next_) {
      if (!WriteNext()) return false;
    }
    return true;
  }

  const Settings settings_;
  const ReadFunction& read_;
  const std::string_view inputName_;
  FdWriter& out_;
  FdWriter& err_;
  const StreamLimits limits_;
  BlockConverter converter_;  // for this thread
  std::vector<std::unique_ptr<Block>> slots_;
  std::size_t threads_ = 0;  // for the pool, started once a second block is read
  std::unique_ptr<ConverterPool> pool_;
  std::size_t next_ = 0;      // blocks filled
  std::size_t written_ = 0;   // blocks written
  std::size_t lineBase_ = 0;  // lines written before the next block
  std::size_t total_ = 0;
  bool messageShown_ = false;
  bool ended_ = false;
  int readError_ = 0;
};

}  // namespace

Bytes LinePrefix(std::string_view inputName, std::size_t lineNumber) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, lineNumber).ptr;
  Bytes prefix(kProgram);
  prefix += inputName;
  prefix.push_back(':');
  prefix.append(digits, end);
  prefix += ": ";
  return prefix;
}

int StreamDecode(const DecodeOptions& options, const ReadFunction& read, std::string_view inputName,
                 FdWriter& out, FdWriter& err, const StreamLimits& limits) {
  int status = kExitOk;
  try {
    Run run(options, read, inputName, out, err, limits);
    run.Go();
    if (run.ReadError() != 0) {
      err.Append(kProgram);
      err.Append(inputName);
      err.Append(": ");
      err.Append(SystemReason(run.ReadError()));
      err.Append('\n');
      status = kExitNoInput;
    } else if (run.Ended()) {
      status = kExitRunError;
    } else if (run.BytesRead() == 0 && !options.filter) {
      // Decided at the end: only an input without a single byte is empty.
      err.Append(kProgram);
      err.Append(inputName);
      err.Append(": ");
      err.Append(cp932::ToUtf8(EmptyInputWarning(MessageLanguage())));
      err.Append('\n');
      status = kExitMessage;
    } else if (run.MessageShown()) {
      status = kExitMessage;
    }
  } catch (const std::bad_alloc&) {
    // Not even the few bytes of a message about a line were left; the run's memory is
    // given back by now.
    err.Append(kProgram);
    err.Append(inputName);
    err.Append(": ");
    err.Append(TextOf(Text::OutOfMemory));
    err.Append('\n');
    status = kExitRunError;
  }
  if (out.Failed() || !out.Flush()) {
    err.Append(kProgram);
    err.Append(TextOf(Text::StandardOutput) + ": ");
    err.Append(SystemReason(out.Error()));
    err.Append('\n');
    status = kExitIoError;
  }
  err.Flush();
  return status;
}

}  // namespace quelbrin::cli
