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

// The language of a message; one run speaks one. The messages are written in Japanese, and
// English is their translation.
enum class Language { Japanese, English };

// The engine's own messages, each in both languages; MessageText gives it in the one asked for.
enum class MessageId {
  StatusPrefix,       // the status text before the code name
  EmptyInput,         // the warning of a run without input
  RunAborted,         // the first line of the box of an error that ended the run
  AbortReason,        // the head of its reason
  CutShortEscape,     // an escape cut short, followed by its position
  InvalidEscapeHead,  // a bad escape: this, the escape, the tail, its position
  InvalidEscapeTail,
};
ByteView MessageText(MessageId id, Language language);

// The text of the application's error box: the message, with "." appended when its
// last byte sorts after "." (a letter, a digit, any Japanese character).
Bytes ErrorBoxText(ByteView message);

}  // namespace quelbrin
