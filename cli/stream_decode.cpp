#include "cli/stream_decode.h"

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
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
  Settings(const DecodeOptions& options, std::size_t maxLineLength)
      : mode(options.mode),
        encoding(options.encoding),
        filter(options.filter),
        maxLine(maxLineLength) {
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
  Bytes preferredCode;
  LineSettings line;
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
  std::size_t lines = 0;  // lines converted
  bool ended = false;     // an error ended the run at the last line converted
  std::string failure;    // a system failure (memory) that ends the run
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
    block.failure.clear();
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

  // Lets go of memory that one very long line left behind.
  void Trim(std::size_t keep) {
    if (line_.capacity() > keep) Bytes().swap(line_);
    if (scratch_.line.capacity() > keep) Bytes().swap(scratch_.line);
    if (scratch_.converted.capacity() > keep) Bytes().swap(scratch_.converted);
    if (unescaped_.capacity() > keep) Bytes().swap(unescaped_);
    if (decoded_.capacity() > keep) Bytes().swap(decoded_);
  }

 private:
  // Converts one line; false when the run ends at it.
  bool Line(Block& block, ByteView line) {
    const std::size_t index = block.lines++;
    LineResult result;
    const bool codes = settings_.mode == OutputMode::Codes;
    const auto shown = [](const LineResult& r) {
      return r.kind == LineKind::Converted || r.kind == LineKind::Empty;
    };
    if (settings_.encoding == OutputEncoding::Cp932) {
      // Straight into the block, with room for the code name and the break, so that a
      // very long line is not copied once more.
      const std::size_t base = block.output.size();
      block.output.reserve(base + line.size() + kNameRoom);
      result = ConvertLine(line, settings_.line, scratch_, block.output);
      if (shown(result)) {
        if (codes) {
          const ByteView name = result.kind == LineKind::Empty ? kNoCodeName : result.codeName;
          block.output.insert(base, 1, '\t');
          block.output.insert(base, name.data(), name.size());
        }
        block.output.push_back('\n');
      }
    } else {
      line_.clear();
      result = ConvertLine(line, settings_.line, scratch_, line_);
      if (shown(result)) {
        if (codes) {
          block.output += result.kind == LineKind::Empty ? kNoCodeName : result.codeName;
          block.output.push_back('\t');
        }
        cp932::AppendToUtf8(line_, block.output);
        block.output.push_back('\n');
      }
    }
    if (settings_.filter && !shown(result)) {
      // Input and output lines stay paired: a line in error as it came in, a line the
      // window shows nothing for as decoded.
      if (codes) {
        block.output += kNoCodeName;
        block.output.push_back('\t');
      }
      block.output += result.kind == LineKind::NoOutput ? Decoded(line) : line;
      block.output.push_back('\n');
    }
    if (result.kind == LineKind::InvalidEscape || result.kind == LineKind::CutShortEscape) {
      // The error's own message, without the window's framing: on one line after the
      // line's number it says all the window's four lines say.
      AddMessage(block, index, LineErrorMessage(result));
      // An escape cut short ends the window's run. A filter's input may be any piece of a
      // larger one, so there it ends only its own line.
      if (result.kind == LineKind::CutShortEscape && !settings_.filter) {
        block.ended = true;
        return false;
      }
    }
    return true;
  }

  // The percent-decoded bytes of a line that decodes without an error.
  ByteView Decoded(ByteView line) {
    if (settings_.line.backslashX && line.find('\\') != ByteView::npos) {
      unescaped_.assign(line);
      ReplaceBackslashX(unescaped_);
      line = unescaped_;
    }
    decoded_.resize(line.size());
    decoded_.resize(PercentDecodeTo(line, decoded_.data()).count);
    return decoded_;
  }

  const Settings& settings_;
  LineScratch scratch_;
  Bytes line_;  // one line's output, when it is not appended to the block as it stands
  Bytes unescaped_;
  Bytes decoded_;
};

void ConvertGuarded(BlockConverter& converter, Block& block) {
  try {
    converter.Convert(block);
  } catch (const std::bad_alloc&) {
    block.failure = TextOf(Text::OutOfMemory);
  }
}

// Threads that convert submitted blocks, in any order; the reader writes them in order.
class ConverterPool {
 public:
  ConverterPool(std::size_t threads, const Settings& settings) {
    for (std::size_t i = 0; i < threads; ++i)
      threads_.emplace_back([this, &settings] { Work(settings); });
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

  void Submit(Block& block) {
    {
      const std::lock_guard lock(mutex_);
      block.done = false;
      queue_.push_back(&block);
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
        work_.wait(lock, [this] { return quit_ || !queue_.empty(); });
        if (quit_) return;
        block = queue_.front();
        queue_.pop_front();
      }
      ConvertGuarded(converter, *block);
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
  std::deque<Block*> queue_;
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
      : settings_(options, limits.maxLine),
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
      Fill(block, previous, atEnd);
      if (readError_ != 0) break;
      ++next_;
      // A very long line is converted alone, on this thread, once everything before it
      // is written: two of them in flight would cost twice its memory.
      const bool large = block.size > 4 * limits_.blockSize;
      // An input that fits in one block is done before threads could start.
      block.onReaderThread = threads_ == 0 || large || (atEnd && written_ + 1 == next_);
      if (!block.onReaderThread) {
        if (!pool_) pool_ = std::make_unique<ConverterPool>(threads_, settings_);
        pool_->Submit(block);
      } else {
        while (written_ + 1 < next_) {
          if (!WriteNext()) return false;
        }
        block.done = false;
        ConvertGuarded(converter_, block);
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

  void Fill(Block& block, Block* previous, bool& atEnd) {
    const std::size_t carry = previous != nullptr ? previous->size - previous->end : 0;
    if (block.input.Capacity() > 4 * limits_.blockSize) block.input.Release();
    block.input.Reserve(std::max(limits_.blockSize, 2 * carry));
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
        block.end = WholeLinesEnd(block);
        if (block.end > 0) return;
        block.input.Reserve(2 * block.input.Capacity());  // one line fills the buffer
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
    lineBase_ += block.lines;
    if (block.output.capacity() > 4 * limits_.blockSize) Bytes().swap(block.output);
    if (!block.failure.empty()) {
      err_.Append(kProgram);
      err_.Append(inputName_);
      err_.Append(": ");
      err_.Append(block.failure);
      err_.Append('\n');
      ended_ = true;
    }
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
  {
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
      err.Append(cp932::ToUtf8(EmptyInputWarning()));
      err.Append('\n');
      status = kExitMessage;
    } else if (run.MessageShown()) {
      status = kExitMessage;
    }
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
