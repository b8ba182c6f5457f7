// Builds the code page 932 tables from glibc iconv. Used at build time to generate them,
// and by the tests to check the generated ones against iconv on this machine.
#include <iconv.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstddef>
#include <iterator>
#include <stdexcept>
#include <string>

#include "engine/cp932.h"
#include "engine/cp932_tables.h"

namespace quelbrin {
namespace {

constexpr std::uint16_t kNoCode = kCp932NoCode;
constexpr char16_t kNoPair = kCp932NoPair;

struct Extra {
  unsigned char byte;
  char32_t cp;
};
constexpr Extra kExtras[] = {
    {0x80, 0x0080}, {0xA0, 0xF8F0}, {0xFD, 0xF8F1}, {0xFE, 0xF8F2}, {0xFF, 0xF8F3},
};

constexpr const char* kUtf32 = std::endian::native == std::endian::little ? "UTF-32LE" : "UTF-32BE";

class Iconv {
 public:
  Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) {
      throw std::runtime_error(std::string("iconv cannot convert from ") + from + " to " + to);
    }
  }
  ~Iconv() { iconv_close(cd_); }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;

  // Converts all of `in` or nothing: returns the bytes written to `out`, or -1 with errno
  // set (EINVAL: `in` is the start of a longer character; EILSEQ: `in` is invalid).
  std::ptrdiff_t Convert(const void* in, std::size_t inLen, void* out, std::size_t outCap) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* inPtr = static_cast<char*>(const_cast<void*>(in));
    char* outPtr = static_cast<char*>(out);
    std::size_t outLeft = outCap;
    if (iconv(cd_, &inPtr, &inLen, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) return -1;
    return static_cast<std::ptrdiff_t>(outCap - outLeft);
  }

 private:
  iconv_t cd_;
};

}  // namespace

void BuildCp932TablesFromIconv(Cp932Tables& tables) {
  {
    auto& [lead, single, pair, code] = tables;
    std::fill(std::begin(lead), std::end(lead), false);
    std::fill(std::begin(single), std::end(single), cp932::kNoChar);
    std::fill(std::begin(pair), std::end(pair), kNoPair);
    std::fill(std::begin(code), std::end(code), kNoCode);

    Iconv toUnicode(kUtf32, "CP932");
    for (unsigned b = 0; b < 256; ++b) {
      const unsigned char in = static_cast<unsigned char>(b);
      char32_t cp = 0;
      if (toUnicode.Convert(&in, 1, &cp, sizeof cp) == sizeof cp) {
        single[b] = cp;
      } else if (errno == EINVAL) {
        lead[b] = true;
      }
    }
    for (unsigned l = 0; l < 256; ++l) {
      if (!lead[l]) continue;
      for (unsigned t = 0; t < 256; ++t) {
        const unsigned char in[2] = {static_cast<unsigned char>(l), static_cast<unsigned char>(t)};
        char32_t cp = 0;
        if (toUnicode.Convert(in, 2, &cp, sizeof cp) == sizeof cp && cp < kNoPair) {
          pair[l << 8 | t] = static_cast<char16_t>(cp);
        }
      }
    }

    Iconv fromUnicode("CP932", kUtf32);
    for (char32_t cp = 0; cp < 0x10000; ++cp) {
      unsigned char out[4];
      const std::ptrdiff_t n = fromUnicode.Convert(&cp, sizeof cp, out, sizeof out);
      if (n == 1) code[cp] = out[0];
      if (n == 2) code[cp] = static_cast<std::uint16_t>(out[0] << 8 | out[1]);
    }

    for (const Extra& e : kExtras) {
      single[e.byte] = e.cp;
      if (code[e.cp] == kNoCode) code[e.cp] = e.byte;
    }
  }
}

}  // namespace quelbrin
