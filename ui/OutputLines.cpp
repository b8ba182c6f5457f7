/*
 * Joins the held lines into one text, reserving room for every break up front.
 */
#include "OutputLines.h"

quelbrin::Bytes OutputLines::TextBytes() const {
  quelbrin::Bytes text;
  text.reserve(lines_.HeldBytes() + 2 * lines_.Held());
  for (std::size_t k = 0; k < lines_.Held(); ++k) {
    if (k > 0) text += "\r\n";
    text += lines_.Line(k);
  }
  return text;
}
