#pragma once
// Whole text files for Open and Save As: read with bounds, written so that a failure never
// leaves half a file where a whole one was. Paths are file system paths (UTF-8 bytes);
// errors carry the file's path and the system's reason (SystemErrorText) in code page 932.
#include <cstdint>
#include <optional>
#include <string>

#include "engine/bytes.h"
#include "platform/posix_file.h"
#include "text/input_limits.h"

namespace quelbrin {

// The largest file Open reads.
inline constexpr std::uint64_t kMaxTextFileSize = kMaxTextFileBytes;

// The bytes of the file at `path`. Never waits for a writer or a device: anything but a
// regular file is refused, and so is a file larger than `limit`, also one that grows past
// it while it is read. Raises EFOpenError ("... は開けません") on every failure.
Bytes ReadTextFile(const std::string& path, std::uint64_t limit = kMaxTextFileSize);

// ReadTextFile a block at a time, so that a caller can read a large file in parts: the same
// checks and the same messages.
class TextFileReader {
 public:
  // Opens the file and makes the checks that need no reading. Raises EFOpenError.
  explicit TextFileReader(std::string path, std::uint64_t limit = kMaxTextFileSize);
  // Reads up to `size` bytes into `buffer`; 0 at the end of the file. Raises EFOpenError,
  // also once the file has grown past the limit.
  std::size_t Read(char* buffer, std::size_t size);
  // The size the file had when it was opened (a hint: a file may grow, /proc says 0).
  std::uint64_t SizeHint() const { return sizeHint_; }
  // After the end was read: whether the file's size changed while it was read (it was
  // written meanwhile, so the bytes read may be part old and part new, or cut short). A
  // file that says it is empty and is not, as under /proc, has not changed.
  bool SizeChanged() const;

 private:
  std::string path_;
  FileDescriptor fd_;
  std::uint64_t limit_;
  std::uint64_t sizeHint_ = 0;
  std::uint64_t total_ = 0;
};

// How WriteTextFile put the bytes in place.
enum class WriteMethod {
  kReplaced,  // a new file written whole, then renamed over the path
  kInPlace,   // the existing file overwritten and cut to length
};

// Makes `bytes` the whole content of the file at `path` (a symbolic link: of its target,
// which is created when missing). A new file gets the usual mode (0666 less the umask). An
// existing file without any write bit is refused. An existing file keeps its mode, owner
// and group; it is replaced by a complete new file (ReplacementFile), unless its owner or
// group could not be given to the new file, it has other hard links, or its folder takes no
// new file: then it is cut to nothing and written in place, so that every name and its
// ownership stay as they were (a failure in the middle of that write leaves it cut short).
// Raises EFCreateError ("... を作成できません") with the system's reason or ours; a failure
// before the file was touched leaves it as it was.
WriteMethod WriteTextFile(const std::string& path, ByteView bytes);

// WriteTextFile fed a piece at a time, for a text too large to make whole: the same checks, the
// same choice between replacing the file and writing it in place, the same messages
// (EFCreateError). Any one thread at a time may use it.
class TextFileWriter {
 public:
  // Checks the path and opens what the text goes to: a new file, or the existing one to be
  // written in place. The existing file is not touched yet.
  explicit TextFileWriter(std::string path);
  // Without Finish: a new file is discarded, so that the path has its old file, or none, as it
  // was; a file being written in place is left as Begin and the writes left it.
  ~TextFileWriter();
  TextFileWriter(const TextFileWriter&) = delete;
  TextFileWriter& operator=(const TextFileWriter&) = delete;

  WriteMethod Method() const {
    return replacement_ ? WriteMethod::kReplaced : WriteMethod::kInPlace;
  }
  // Before the first piece, with the whole text's size: in place, room for it is claimed and the
  // file cut to nothing, after which there is no going back. A first Write or Finish without it
  // cuts the file claiming nothing.
  void Begin(std::uint64_t size);
  void Write(ByteView bytes);
  // Makes the pieces the file's content: synced, and a new file renamed over the path.
  void Finish();

 private:
  std::string path_;    // as given, for messages
  std::string target_;  // the file a link leads to
  std::optional<ReplacementFile> replacement_;
  FileDescriptor inPlace_;
  bool begun_ = false;
};

// A code page 932 text in UTF-8, as `quelbrin-decode --encoding=utf-8` writes it: each
// byte that starts no character becomes U+FFFD, and `noChar` counts them.
Bytes Cp932ToUtf8Counted(ByteView text, std::size_t& noChar);

}  // namespace quelbrin
