#pragma once
// Error classes. Each carries its message as a byte string in code page 932.
#include <exception>
#include <utility>

#include "engine/bytes.h"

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

// The text of the application's error box: the message, with "." appended when its
// last byte sorts after "." (a letter, a digit, any Japanese character).
Bytes ErrorBoxText(ByteView message);

}  // namespace quelbrin
