#pragma once
// Helpers for writing byte strings in tests as hexadecimal.
#include <cstdio>
#include <string>
#include <string_view>

namespace quelbrin::test {

// "82 A0 61" -> the three bytes.
inline std::string Hex(std::string_view spaced) {
  std::string out;
  unsigned value = 0;
  int digits = 0;
  for (char c : spaced) {
    if (c == ' ') continue;
    value = value * 16 + static_cast<unsigned>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
    if (++digits == 2) {
      out.push_back(static_cast<char>(value));
      value = 0;
      digits = 0;
    }
  }
  return out;
}

// The bytes as "82 A0 61", for readable failure messages.
inline std::string ToHex(std::string_view bytes) {
  std::string out;
  char buf[4];
  for (unsigned char b : bytes) {
    std::snprintf(buf, sizeof buf, "%02X", b);
    if (!out.empty()) out.push_back(' ');
    out += buf;
  }
  return out;
}

}  // namespace quelbrin::test
