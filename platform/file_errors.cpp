#include "file_errors.h"

namespace quelbrin {

Bytes FileErrorMessage(ByteView path, ByteView reason, ByteView tail) {
  Bytes message = "\x83\x74\x83\x40\x83\x43\x83\x8b \"";  // ファイル
  message += path;
  message += "\". ";
  message += reason;
  message += tail;
  return message;
}

}  // namespace quelbrin
