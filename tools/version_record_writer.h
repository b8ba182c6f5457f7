#pragma once
// Writes version records (VS_VERSIONINFO blocks). The build uses it to embed the program's
// own record; tests use it to make records of other shapes.
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace quelbrin {

struct VersionString {
  std::string key;  // ASCII
  std::u16string value;
};

struct VersionStringTable {
  std::string name;  // language and code page in hexadecimal, e.g. "041103A4"
  std::vector<VersionString> strings;
};

struct VersionRecord {
  std::array<std::uint16_t, 4> fileVersion{};
  std::array<std::uint16_t, 4> productVersion{};
  std::uint32_t fileOS = 4;    // 32-bit Windows
  std::uint32_t fileType = 1;  // application
  std::vector<VersionStringTable> stringTables;
  // Language and code page pairs; none leaves the translation table out altogether.
  std::vector<std::pair<std::uint16_t, std::uint16_t>> translations;
};

// The record's bytes, laid out as resource compilers do: the fixed part, then
// StringFileInfo, then VarFileInfo; every node 32-bit aligned from the record's start.
std::string WriteVersionRecord(const VersionRecord& record);

}  // namespace quelbrin
