#pragma once
// Which instruction set the engine's byte scans use. The scalar code is the reference and the
// fallback; the vector paths give the same bytes and the same errors. The widest set the CPU
// has is chosen once; QUELBRIN_SIMD=scalar|sse2|avx2 in the environment narrows it (a wider
// set than the CPU has is not taken), so that every path can be run on one machine.
#include <cstdint>
#include <optional>
#include <string_view>

namespace quelbrin {

enum class SimdLevel : std::uint8_t { Scalar, Sse2, Avx2 };

// The widest level this CPU runs.
SimdLevel SupportedSimdLevel() noexcept;

// The level in force: the environment's choice (read once), or the one set below.
SimdLevel ActiveSimdLevel() noexcept;

// Forces a level for the tests and the benchmark, capped at SupportedSimdLevel(); returns
// the level now in force.
SimdLevel SetSimdLevel(SimdLevel level) noexcept;

// "scalar", "sse2", "avx2"; nothing for any other name.
std::optional<SimdLevel> ParseSimdLevel(std::string_view name) noexcept;
std::string_view SimdLevelName(SimdLevel level) noexcept;

}  // namespace quelbrin
