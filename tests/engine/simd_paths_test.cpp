// Each vector path against the scalar reference: every byte value at every offset of short
// lines, over backgrounds of plain text, escapes and Japanese in each encoding, through the
// decoders, the classification and the converters, so that a stop falls in each
// lane of a block, across the seam of two blocks and in the tail the scalar loop finishes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/jconvert.h"
#include "engine/jconvex.h"
#include "engine/percent_decode.h"
#include "engine/simd.h"

namespace quelbrin {
namespace {

using namespace std::string_view_literals;

struct Outcome {
  DecodeResult result;
  Bytes bytes;
  bool operator==(const Outcome& o) const {
    return result.error == o.result.error && result.endedAtNul == o.result.endedAtNul &&
           result.count == o.result.count &&
           (result.error != DecodeError::None || bytes == o.bytes);
  }
};

Outcome DecodeWith(DecodeResult (*decode)(ByteView, char*) noexcept, ByteView line) {
  Bytes out(line.size(), '\x55');
  const DecodeResult r = decode(line, out.data());
  out.resize(r.error == DecodeError::None ? r.count : 0);
  return {r, out};
}

std::string Describe(const Outcome& o) {
  return "error " + std::to_string(static_cast<int>(o.result.error)) + " nul " +
         std::to_string(o.result.endedAtNul) + " count " + std::to_string(o.result.count);
}

// The three converters' output, each after a separator.
Bytes Converted(ByteView line) {
  Bytes out = "|";
  JisToSjisAppend(line, out);
  out += '|';
  EucToSjisAppend(line, out);
  out += '|';
  Utf8ToSjisAppend(line, out);
  return out;
}

// Restores the level in force when a test ends.
class SimdPaths : public ::testing::TestWithParam<SimdLevel> {
 protected:
  void SetUp() override {
    if (SetSimdLevel(GetParam()) != GetParam()) GTEST_SKIP() << "the CPU lacks this path";
  }
  void TearDown() override { SetSimdLevel(SupportedSimdLevel()); }

  // Each decoding and the classification of `line` on the path under test and on the scalar one.
  void ExpectSameAsScalar(ByteView line) {
    SetSimdLevel(SimdLevel::Scalar);
    const Outcome toScalar = DecodeWith(PercentDecodeTo, line);
    const Outcome wholeScalar = DecodeWith(PercentDecodeWholeTo, line);
    const CharCode codeScalar = GuessCharCode(line);
    const Bytes convertedScalar = Converted(line);
    SetSimdLevel(GetParam());
    const Outcome to = DecodeWith(PercentDecodeTo, line);
    const Outcome whole = DecodeWith(PercentDecodeWholeTo, line);
    const CharCode code = GuessCharCode(line);
    const Bytes converted = Converted(line);
    if (to == toScalar && whole == wholeScalar && code == codeScalar &&
        converted == convertedScalar)
      return;
    ADD_FAILURE() << "line of " << line.size() << " bytes: " << testing::PrintToString(Bytes(line))
                  << "\n  to: " << Describe(to) << " / scalar " << Describe(toScalar)
                  << "\n  whole: " << Describe(whole) << " / scalar " << Describe(wholeScalar)
                  << "\n  class: " << static_cast<int>(code) << " / scalar "
                  << static_cast<int>(codeScalar)
                  << "\n  converted: " << testing::PrintToString(converted) << " / scalar "
                  << testing::PrintToString(convertedScalar);
    ++failures_;
  }
  int failures_ = 0;
};

Bytes Repeat(ByteView unit, std::size_t size) {
  Bytes out;
  while (out.size() < size) out += unit;
  out.resize(size);
  return out;
}

TEST_P(SimdPaths, EachByteAtEachOffsetDecodesAndClassifiesAsScalar) {
  const std::vector<Bytes> backgrounds = {
      "abcdefghijklmnopqrstuvwxyz0123456789", "%E3%81%82%e3%81%84+", "%E3%81%82%e3%81%84%Ef%BC%91",
      "q=\xE3\x81\x82\xE3\x81\x84&",          "\x82\xA0\x82\xA2 x",  "\x1B$B0lF|\x1B(Bplain text ",
  };
  for (const Bytes& unit : backgrounds) {
    for (std::size_t size = 0; size <= 96; ++size) {
      const Bytes base = Repeat(unit, size);
      for (std::size_t at = 0; at < size; ++at) {
        for (int b = 0; b < 256; ++b) {
          Bytes line = base;
          line[at] = static_cast<char>(b);
          ExpectSameAsScalar(line);
          if (failures_ > 5) return;
        }
      }
    }
  }
}

// Escapes cut short (and bad ones) at the end of lines of each length, after plain bytes
// that fill whole blocks or not.
TEST_P(SimdPaths, EscapesAtTheEndAsScalar) {
  for (const ByteView tail :
       {"%"sv, "%4"sv, "%4g"sv, "%%"sv, "%41"sv, "\\x4"sv, "+%"sv, "%\0"sv, "%4\0"sv, "\0%"sv}) {
    for (std::size_t size = 0; size <= 96; ++size) {
      ExpectSameAsScalar(Repeat("plain+text", size) + Bytes(tail));
      ExpectSameAsScalar(Repeat("%41", size) + Bytes(tail));
      if (failures_ > 5) return;
    }
  }
}

TEST(SimdLevelChoice, NamesAndCap) {
  for (const SimdLevel level : {SimdLevel::Scalar, SimdLevel::Sse2, SimdLevel::Avx2}) {
    EXPECT_EQ(ParseSimdLevel(SimdLevelName(level)), level);
    EXPECT_LE(SetSimdLevel(level), SupportedSimdLevel());
  }
  EXPECT_EQ(ParseSimdLevel("AVX512"), std::nullopt);
  EXPECT_EQ(SetSimdLevel(SimdLevel::Scalar), SimdLevel::Scalar);
  EXPECT_EQ(ActiveSimdLevel(), SimdLevel::Scalar);
  SetSimdLevel(SupportedSimdLevel());
}

INSTANTIATE_TEST_SUITE_P(Paths, SimdPaths, ::testing::Values(SimdLevel::Sse2, SimdLevel::Avx2),
                         [](const auto& param) { return Bytes(SimdLevelName(param.param)); });

}  // namespace
}  // namespace quelbrin
