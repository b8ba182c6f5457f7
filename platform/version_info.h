#pragma once
// Version records (VS_VERSIONINFO blocks): the fixed part, the string tables and the
// translation table an executable carries to describe itself. On Linux nothing keeps such
// a record for us, so the file's bytes are searched for one; the build embeds ours.
#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "engine/bytes.h"

namespace quelbrin {

// The fixed part of a record, as it lies in the block (little-endian 32-bit words).
struct FixedFileInfo {
  std::uint32_t signature;  // kFixedFileInfoSignature
  std::uint32_t strucVersion;
  std::uint32_t fileVersionMS;
  std::uint32_t fileVersionLS;
  std::uint32_t productVersionMS;
  std::uint32_t productVersionLS;
  std::uint32_t fileFlagsMask;
  std::uint32_t fileFlags;
  std::uint32_t fileOS;
  std::uint32_t fileType;
  std::uint32_t fileSubtype;
  std::uint32_t fileDateMS;
  std::uint32_t fileDateLS;
};
static_assert(sizeof(FixedFileInfo) == 52);

inline constexpr std::uint32_t kFixedFileInfoSignature = 0xFEEF04BD;

// The first version record in `file`; empty when it has none or cannot be read. The size
// and the bytes (GetFileVersionInfoSize, then GetFileVersionInfo) come from one read of the
// file, which is searched whole.
Bytes ReadFileVersionInfo(const std::filesystem::path& file);

// Looks up `subBlock` in a record: "\" gives the fixed part, "\VarFileInfo\Translation" the
// translation words, "\StringFileInfo\041103A4\FileVersion" that string. Separators may be
// doubled; keys match without regard to ASCII case. A string arrives in code page 932,
// without its terminating NUL. False, with `value` emptied, when the path leads nowhere.
bool VerQueryValue(ByteView block, ByteView subBlock, Bytes& value);

}  // namespace quelbrin
