/*
 * Copies runs of bytes that need no conversion in blocks of 16 or 32, and hands the converters the
 * function that fits the level in force. One macro body makes the four copies: each stores a block
 * before testing it, then counts the bytes ahead of the lowest set bit of the stop mask. The two
 * public getters look up the level on each call, so a pointer kept across a SetSimdLevel call
 * still runs the old path.
 */
#include "engine/plain_runs.h"

#include <bit>
#include <cstdint>

#include "engine/simd.h"
#include "engine/simd_ops.h"

namespace quelbrin {
namespace {

#ifdef QUELBRIN_HAVE_X86_SIMD

// Written once for both widths; Stops names the mask of the bytes that end a run.
#define QUELBRIN_COPY_RUN(Name, Ops, Stops, Target)                                  \
  Target std::size_t Name(const unsigned char* s, std::size_t n, char* w) noexcept { \
    std::size_t i = 0;                                                               \
    for (; i + Ops::kWidth <= n; i += Ops::kWidth) {                                 \
      const Ops::Block v = Ops::Load(s + i);                                         \
      Ops::Store(w + i, v);                                                          \
      const std::uint32_t stops = Stops;                                             \
      if (stops != 0) return i + static_cast<std::size_t>(std::countr_zero(stops));  \
    }                                                                                \
    return i;                                                                        \
  }

// Only whole blocks are counted and the tail is left to the caller: 20 bytes without a stop give
// 16 from this copy and 0 from the AVX2 one.
QUELBRIN_COPY_RUN(AsciiSse2, simd::Sse2, simd::Sse2::High(v), )
QUELBRIN_COPY_RUN(AsciiAvx2, simd::Avx2, simd::Avx2::High(v), QUELBRIN_AVX2)
QUELBRIN_COPY_RUN(NoEscapeSse2, simd::Sse2, simd::Sse2::Eq(v, 0x1B), )
QUELBRIN_COPY_RUN(NoEscapeAvx2, simd::Avx2, simd::Avx2::Eq(v, 0x1B), QUELBRIN_AVX2)
#undef QUELBRIN_COPY_RUN

// The copy for the level in force, or none on the scalar level.
PlainCopy ForActiveLevel(PlainCopy avx2, PlainCopy sse2) noexcept {
  switch (ActiveSimdLevel()) {
    case SimdLevel::Avx2:
      return avx2;
    case SimdLevel::Sse2:
      return sse2;
    case SimdLevel::Scalar:
      break;
  }
  return nullptr;
}

#endif

}  // namespace

PlainCopy AsciiRunCopy() noexcept {
#ifdef QUELBRIN_HAVE_X86_SIMD
  return ForActiveLevel(AsciiAvx2, AsciiSse2);
#else
  return nullptr;
#endif
}

PlainCopy NoEscapeRunCopy() noexcept {
#ifdef QUELBRIN_HAVE_X86_SIMD
  return ForActiveLevel(NoEscapeAvx2, NoEscapeSse2);
#else
  return nullptr;
#endif
}

}  // namespace quelbrin
