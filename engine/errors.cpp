#include "engine/errors.h"

namespace quelbrin {

Bytes ErrorBoxText(ByteView message) {
  Bytes text(message);
  if (!text.empty() && Byte(text.back()) > Byte('.')) text.push_back('.');
  return text;
}

}  // namespace quelbrin
