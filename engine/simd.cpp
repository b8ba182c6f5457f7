/*
 * Picks the instruction set from the CPU and the environment and holds it in one atomic that the
 * scans read. Both ways of setting it go through Capped, so the stored level never exceeds what
 * the CPU runs. The first use of Active reads QUELBRIN_SIMD; later changes come only from
 * SetSimdLevel.
 */
#include "engine/simd.h"

#include <atomic>
#include <cstdlib>

namespace quelbrin {
namespace {

SimdLevel Capped(SimdLevel level) noexcept {
  const SimdLevel supported = SupportedSimdLevel();
  // Compares the enumerators by value, so SimdLevel must stay ordered from narrowest to widest.
  return level > supported ? supported : level;
}

SimdLevel FromEnvironment() noexcept {
  const char* name = std::getenv("QUELBRIN_SIMD");
  // An unset variable and an unknown name both end at the supported level.
  const std::optional<SimdLevel> level = name ? ParseSimdLevel(name) : std::nullopt;
  return Capped(level.value_or(SupportedSimdLevel()));
}

// Read on every line by every thread: relaxed is enough, a level is a whole choice.
std::atomic<SimdLevel>& Active() noexcept {
  static std::atomic<SimdLevel> active{FromEnvironment()};
  return active;
}

}  // namespace

SimdLevel SupportedSimdLevel() noexcept {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  // SSE2 is part of x86-64 itself, so only AVX2 needs asking for.
  static const SimdLevel supported =
      __builtin_cpu_supports("avx2") ? SimdLevel::Avx2 : SimdLevel::Sse2;
  return supported;
#else
  return SimdLevel::Scalar;
#endif
}

SimdLevel ActiveSimdLevel() noexcept { return Active().load(std::memory_order_relaxed); }

SimdLevel SetSimdLevel(SimdLevel level) noexcept {
  const SimdLevel capped = Capped(level);
  Active().store(capped, std::memory_order_relaxed);
  return capped;
}

std::optional<SimdLevel> ParseSimdLevel(std::string_view name) noexcept {
  if (name == "scalar") return SimdLevel::Scalar;
  if (name == "sse2") return SimdLevel::Sse2;
  if (name == "avx2") return SimdLevel::Avx2;
  return std::nullopt;
}

std::string_view SimdLevelName(SimdLevel level) noexcept {
  switch (level) {
    case SimdLevel::Scalar:
      return "scalar";
    case SimdLevel::Sse2:
      return "sse2";
    case SimdLevel::Avx2:
      return "avx2";
  }
  return "scalar";
}

}  // namespace quelbrin
