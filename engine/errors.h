#pragma once
// Error classes. Each carries its message as a byte string in code page 932.
#include <exception>
#include <utility>

#include "bytes.h"

namespace quelbrin {

class Exception : public std::exception {
 public:
  explicit Exception(Bytes message) : message_(std::move(message)) {}
  const Bytes& Message() const noexcept { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }
  virtual const char* ClassName() const noexcept { return "Exception"; }

 private:
  Bytes message_;
};

// An escape whose two characters are not both hexadecimal digits.
class EConvertError : public Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const noexcept override { return "EConvertError"; }
};

// An escape cut short by the end of the line. Deliberately not an EConvertError:
// the conversion run handles that one per line and lets this one end the run.
class EWebBrokerException : public Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const noexcept override { return "EWebBrokerException"; }
};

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
inline constexpr ByteView kCannotOpen = " \x82\xcd\x8a\x4a\x82\xaf\x82\xdc\x82\xb9\x82\xf1";             // は開けません
inline constexpr ByteView kCannotCreate = " \x82\xf0\x8d\xec\x90\xac\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1";  // を作成できません

// The text of the application's error box: the message, with "." appended when its
// last byte sorts after "." (a letter, a digit, any Japanese character).
Bytes ErrorBoxText(ByteView message);

}  // namespace quelbrin
