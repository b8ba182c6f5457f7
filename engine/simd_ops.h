/*
 * Wraps the SSE2 and AVX2 intrinsics in two structs with the same member names, so that a scan can
 * be written once against either and mean the same at both widths. A scan loads a block, asks a
 * test for its mask and finds the first hit by counting trailing zeros, or stores the block,
 * changed or not. Nothing here keeps state or checks bounds: Load and Store touch kWidth bytes
 * whatever the caller has left.
 */
#pragma once
// Blocks of 16 (SSE2) or 32 (AVX2) bytes reduced to bit masks, one bit a byte, the first
// byte in the lowest bit. Only the engine's scans use them, each behind SimdLevel.
#include <cstddef>
#include <cstdint>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define QUELBRIN_HAVE_X86_SIMD 1
#include <immintrin.h>
#endif

namespace quelbrin::simd {

#ifdef QUELBRIN_HAVE_X86_SIMD

// A function built for AVX2 whatever the project's flags; it runs only once the CPU says yes.
#define QUELBRIN_AVX2 __attribute__((target("avx2")))
#define QUELBRIN_INLINE_BLOCK inline __attribute__((always_inline))

struct Sse2 {
  using Block = __m128i;
  static constexpr std::size_t kWidth = 16;
  static QUELBRIN_INLINE_BLOCK Block Load(const unsigned char* p) noexcept {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  }
  static QUELBRIN_INLINE_BLOCK void Store(char* p, Block v) noexcept {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
  }
  static QUELBRIN_INLINE_BLOCK Block Splat(unsigned char b) noexcept {
    return _mm_set1_epi8(static_cast<char>(b));
  }
  static QUELBRIN_INLINE_BLOCK std::uint32_t Eq(Block v, unsigned char b) noexcept {
    return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, Splat(b))));
  }
  static QUELBRIN_INLINE_BLOCK std::uint32_t High(Block v) noexcept {
    // movemask gathers the top bit of each byte, which is set just for 0x80 and above.
    return static_cast<std::uint32_t>(_mm_movemask_epi8(v));
  }
  // Bytes 0x00-0x07.
  static QUELBRIN_INLINE_BLOCK std::uint32_t LowControl(Block v) noexcept {
    // A byte is at most 7 when its unsigned minimum with 7 is the byte itself: 0x05 stays 5 and
    // matches, 0x1B becomes 7 and does not. A signed compare would also take 0x80 and above.
    return static_cast<std::uint32_t>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, Splat(7)), v)));
  }
  // Each b in v replaced by r.
  static QUELBRIN_INLINE_BLOCK Block Replace(Block v, unsigned char b, unsigned char r) noexcept {
    // hit is 0xFF in matching bytes and 0 elsewhere, so the two halves never overlap in the or.
    const Block hit = _mm_cmpeq_epi8(v, Splat(b));
    return _mm_or_si128(_mm_andnot_si128(hit, v), _mm_and_si128(hit, Splat(r)));
  }
};

// Call these members from functions that are themselves built for AVX2: an always_inline body
// cannot be inlined into a function that lacks its target.
struct Avx2 {
  using Block = __m256i;
  static constexpr std::size_t kWidth = 32;
  static QUELBRIN_INLINE_BLOCK QUELBRIN_AVX2 Block Load(const unsigned char* p) noexcept {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  }
  static QUELBRIN_INLINE_BLOCK QUELBRIN_AVX2 void Store(char* p, Block v) noexcept {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
  }
  static QUELBRIN_INLINE_BLOCK QUELBRIN_AVX2 Block Splat(unsigned char b) noexcept {
    return _mm256_set1_epi8(static_cast<char>(b));
  }
  static QUELBRIN_INLINE_BLOCK QUELBRIN_AVX2 std::uint32_t Eq(Block v, unsigned char b) noexcept {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, Splat(b))));
  }
  static QUELBRIN_INLINE_BLOCK QUELBRIN_AVX2 std::uint32_t High(Block v) noexcept {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(v));
  }
  static QUELBRIN_INLINE_BLOCK QUELBRIN_AVX2 std::uint32_t LowControl(Block v) noexcept {
    return static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_min_epu8(v, Splat(7)), v)));
  }
  static QUELBRIN_INLINE_BLOCK QUELBRIN_AVX2 Block Replace(Block v, unsigned char b,
                                                           unsigned char r) noexcept {
    return _mm256_blendv_epi8(v, Splat(r), _mm256_cmpeq_epi8(v, Splat(b)));
  }
};

#endif

}  // namespace quelbrin::simd
