#include "errors.h"

namespace quelbrin {

Bytes ErrorBoxText(ByteView message) {
  Bytes text(message);
  if (!text.empty() && Byte(text.back()) > Byte('.')) text.push_back('.');
  return text;
}

Bytes FileErrorMessage(ByteView path, ByteView reason, ByteView tail) {
  Bytes message = "\x83\x74\x83\x40\x83\x43\x83\x8b \"";  // ファイル
  message += path;
  message += "\". ";
  message += reason;
  message += tail;
  return message;
}

}  // namespace quelbrin
