#pragma once
// Errors of files that the window and the settings file open and write.
#include "errors.h"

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

// How a file error reads: "ファイル "PATH". REASON" and then the tail below.
Bytes FileErrorMessage(ByteView path, ByteView reason, ByteView tail);
inline constexpr ByteView kCannotOpen =
    " \x82\xcd\x8a\x4a\x82\xaf\x82\xdc\x82\xb9\x82\xf1";  // は開けません
inline constexpr ByteView kCannotCreate =
    " \x82\xf0\x8d\xec\x90\xac\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1";  // を作成できません

}  // namespace quelbrin
