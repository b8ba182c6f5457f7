#include "platform/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "engine/cp932.h"
#include "engine/jconvex.h"
#include "platform/file_errors.h"
#include "platform/language.h"
#include "platform/posix_file.h"
#include "platform/system_error.h"
#include "text/input_limits.h"

namespace quelbrin {

namespace {

// A failure of a file command: the errno, or a reason of our own when the system has none.
struct Failure {
  int error = 0;
  Bytes reason;
};

Bytes ReasonOf(const Failure& failure) {
  return failure.reason.empty() ? SystemErrorText(failure.error) : failure.reason;
}

// The length of the well-formed UTF-8 sequence at the start of `bytes`, or 0.
std::size_t Utf8SequenceLength(std::string_view bytes) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80;   // the second byte's range, narrowed against overlong forms and
  unsigned char high = 0xBF;  // surrogates
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (bytes.size() < length || byte(1) < low || byte(1) > high) return 0;
  for (std::size_t k = 2; k < length; ++k) {
    if ((byte(k) & 0xC0) != 0x80) return 0;
  }
  return length;
}

// A path in a message: a name need not be UTF-8, and each byte of it that is not becomes 85, a
// lead byte that starts no character with any byte after it, which shows as U+FFFD.
Bytes PathForMessage(std::string_view path) {
  Bytes out;
  std::size_t run = 0;  // the start of the well-formed bytes not yet converted
  std::size_t at = 0;
  while (at < path.size()) {
    const std::size_t length = Utf8SequenceLength(path.substr(at));
    if (length > 0) {
      at += length;
      continue;
    }
    Utf8ToSjisAppend(path.substr(run, at - run), out);
    out += '\x85';
    run = ++at;
  }
  Utf8ToSjisAppend(path.substr(run), out);
  return out;
}

[[noreturn]] void FailOpen(const std::string& path, const Failure& failure) {
  throw EFOpenError(FileErrorMessage(PathForMessage(path), ReasonOf(failure), FileAction::Open));
}

[[noreturn]] void FailCreate(const std::string& path, const Failure& failure) {
  throw EFCreateError(
      FileErrorMessage(PathForMessage(path), ReasonOf(failure), FileAction::Create));
}

bool Japanese() { return MessageLanguage() == Language::Japanese; }

Bytes NotRegularFile() {
  return Japanese() ? Utf8ToSjis("通常のファイルではありません") : Bytes("Not a regular file");
}

std::string SizeText(std::uint64_t bytes) {
  if (std::string units = LimitUnits(bytes); !units.empty()) return units;
  return std::to_string(bytes) + (Japanese() ? " バイト" : " bytes");
}

Bytes TooLarge(std::uint64_t limit) {
  if (!Japanese()) return "The file is larger than the limit of " + SizeText(limit);
  return Utf8ToSjis("ファイルが上限の " + SizeText(limit) + " を超えています");
}

Bytes ReadOnlyFile() {
  return Japanese() ? Utf8ToSjis("読み取り専用のファイルです") : Bytes("The file is read-only");
}

// Claims room for `size` bytes in the file without changing its size, where the file system
// allows it: a full disk is found before the old content is touched. False with errno only for a
// lack of room.
bool ClaimRoom(int fd, std::uint64_t size) {
  return size == 0 || ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) == 0 ||
         (errno != ENOSPC && errno != EDQUOT && errno != EFBIG);
}

}  // namespace

TextFileReader::TextFileReader(std::string path, std::uint64_t limit)
    // Non-blocking: a FIFO without a writer or a device would otherwise hold the open or
    // the first read for good.
    : path_(std::move(path)),
      fd_(::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)),
      limit_(limit) {
  if (fd_.get() < 0) FailOpen(path_, {errno, {}});
  struct stat info {};
  if (::fstat(fd_.get(), &info) != 0) FailOpen(path_, {errno, {}});
  if (S_ISDIR(info.st_mode)) FailOpen(path_, {EISDIR, {}});
  if (!S_ISREG(info.st_mode)) FailOpen(path_, {0, NotRegularFile()});
  sizeHint_ = static_cast<std::uint64_t>(info.st_size);
  if (sizeHint_ > limit_) FailOpen(path_, {0, TooLarge(limit_)});
}

std::size_t TextFileReader::Read(char* buffer, std::size_t size) {
  // The size is only a hint (files under /proc say 0 and have more; a file may grow): read
  // to the end, but never more than one byte past the limit.
  const std::uint64_t room = limit_ + 1 - total_;
  if (size > room) size = static_cast<std::size_t>(room);
  for (;;) {
    const ssize_t n = ::read(fd_.get(), buffer, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      FailOpen(path_, {errno, {}});
    }
    total_ += static_cast<std::uint64_t>(n);
    if (total_ > limit_) FailOpen(path_, {0, TooLarge(limit_)});
    return static_cast<std::size_t>(n);
  }
}

bool TextFileReader::SizeChanged() const {
  struct stat info {};
  if (::fstat(fd_.get(), &info) != 0) return false;
  const auto now = static_cast<std::uint64_t>(info.st_size);
  return now != sizeHint_ || (sizeHint_ != 0 && total_ != sizeHint_);
}

Bytes ReadTextFile(const std::string& path, std::uint64_t limit) {
  TextFileReader reader(path, limit);
  Bytes data;
  std::size_t filled = 0;
  std::size_t capacity = static_cast<std::size_t>(reader.SizeHint()) + 1;
  if (capacity < 65536) capacity = 65536;
  for (;;) {
    if (filled == capacity) {
      capacity =
          static_cast<std::size_t>(std::min<std::uint64_t>(std::uint64_t{capacity} * 2, limit + 1));
    }
    data.resize(capacity);
    const std::size_t n = reader.Read(data.data() + filled, capacity - filled);
    if (n == 0) break;
    filled += n;
  }
  data.resize(filled);
  return data;
}

TextFileWriter::TextFileWriter(std::string path)
    : path_(std::move(path)),
      // A link is followed: its target gets the text (also a target not made yet), and the
      // link stays a link.
      target_(FollowLinks(path_)) {
  struct stat old {};
  const bool exists = ::stat(target_.c_str(), &old) == 0;
  if (!exists && errno != ENOENT) FailCreate(path_, {errno, {}});
  if (exists && S_ISDIR(old.st_mode)) FailCreate(path_, {EISDIR, {}});
  if (exists && !S_ISREG(old.st_mode)) FailCreate(path_, {0, NotRegularFile()});
  // A file made read-only stays as it is, though its folder would let it be replaced; its
  // mode says so even to root.
  if (exists && (old.st_mode & 0222) == 0) FailCreate(path_, {0, ReadOnlyFile()});

  // A complete new file renamed over the path, unless the old file's owner or group cannot be
  // given to a new one, or the folder takes no new file (the file itself may still be
  // writable): then it is written in place.
  if (!exists || old.st_nlink <= 1) {
    int error = 0;
    replacement_.emplace(target_, error);
    if (replacement_->fd() < 0) {
      replacement_.reset();
      if (!exists || error != EACCES) FailCreate(path_, {error, {}});
    } else if (exists && ::fchown(replacement_->fd(), old.st_uid, old.st_gid) != 0) {
      replacement_.reset();
    } else if (exists && ::fchmod(replacement_->fd(), old.st_mode & 07777) != 0) {
      // After the owner: a change of owner clears the set-user and set-group bits.
      FailCreate(path_, {errno, {}});
    }
  }
  if (replacement_) return;
  inPlace_ = FileDescriptor(::open(target_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (inPlace_.get() < 0) FailCreate(path_, {errno, {}});
}

TextFileWriter::~TextFileWriter() = default;

// In place the file is cut to nothing before it is written, so that a failure or a kill on the
// way leaves it cut short, never new bytes followed by old ones.
void TextFileWriter::Begin(std::uint64_t size) {
  if (begun_) return;
  begun_ = true;
  if (replacement_) return;
  if (!ClaimRoom(inPlace_.get(), size)) FailCreate(path_, {errno, {}});
  if (::ftruncate(inPlace_.get(), 0) != 0) FailCreate(path_, {errno, {}});
  // The room the cut gave back; should another take it, the write says so.
  ClaimRoom(inPlace_.get(), size);
}

void TextFileWriter::Write(ByteView bytes) {
  Begin(0);
  int error = 0;
  if (!WriteAll(replacement_ ? replacement_->fd() : inPlace_.get(), bytes, error))
    FailCreate(path_, {error, {}});
}

void TextFileWriter::Finish() {
  Begin(0);
  int error = 0;
  if (replacement_) {
    if (!replacement_->PutInPlace(error)) FailCreate(path_, {error, {}});
    return;
  }
  if (::fsync(inPlace_.get()) != 0 || !inPlace_.Close()) FailCreate(path_, {errno, {}});
}

WriteMethod WriteTextFile(const std::string& path, ByteView bytes) {
  TextFileWriter writer(path);
  writer.Begin(bytes.size());
  writer.Write(bytes);
  writer.Finish();
  return writer.Method();
}

Bytes Cp932ToUtf8Counted(ByteView text, std::size_t& noChar) {
  noChar = 0;
  for (ByteView rest = text; !rest.empty();) {
    if (Byte(rest[0]) < 0x80) {
      rest.remove_prefix(1);
      continue;
    }
    char32_t cp = 0;
    rest.remove_prefix(cp932::DecodeChar(rest, cp));
    if (cp == cp932::kNoChar) ++noChar;
  }
  return cp932::ToUtf8(text);
}

}  // namespace quelbrin
