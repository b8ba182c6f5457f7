#pragma once
// Errors of files that the window and the settings file open and write.
#include <cstdint>

#include "engine/errors.h"

namespace quelbrin {

// A file that exists but cannot be opened for reading.
class EFOpenError : public Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const noexcept override { return "EFOpenError"; }
};

// A file that cannot be created or written.
class EFCreateError : public Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const noexcept override { return "EFCreateError"; }
};

// A settings write that the file system refused.
class EIniFileException : public Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const noexcept override { return "EIniFileException"; }
};

// What could not be done to a file.
enum class FileAction { Open, Create };

// How a file error reads, in the run's language: "ファイル "PATH". REASON は開けません" (or
// "を作成できません"); in English the reason comes last: "Cannot open file "PATH": REASON".
Bytes FileErrorMessage(ByteView path, ByteView reason, FileAction action);

// A settings file that could not be written: "PATH に書き込めません", "Cannot write to PATH".
Bytes CannotWriteMessage(ByteView path);

// A settings file whose lock another program held too long; `keys` names the keys not
// written ("Form/Top, Form/Left").
Bytes SettingsBusyMessage(ByteView path, ByteView keys);

// A settings write that would take the file past `limit` bytes, which the reader refuses.
Bytes SettingsSizeLimitMessage(ByteView path, std::uint64_t limit);

}  // namespace quelbrin
