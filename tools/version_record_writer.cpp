/*
 * Builds a version record as a byte string from the leaves up. Each Node call takes its children
 * as finished byte strings and puts a length, a value length and a type in front. A node pads from
 * its own offset zero and is appended to its parent at a multiple of four, so its alignment also
 * holds from the record's start.
 */
#include "tools/version_record_writer.h"

#include <stdexcept>
#include <string_view>

namespace quelbrin {
namespace {

void Put16(std::string& out, std::uint32_t v) {
  // Low byte first; bits above the lower 16 are dropped.
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8 & 0xFF));
}

void Put32(std::string& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// Rounds the size up to a multiple of four: 38 becomes 40, and 40 stays 40.
void Pad4(std::string& out) { out.resize((out.size() + 3) & ~std::size_t{3}, '\0'); }

// valueLength is in UTF-16 units for text (type 1) and in bytes for binary values (type 0).
std::string Node(std::string_view key, std::uint16_t type, std::uint16_t valueLength,
                 const std::string& value, const std::vector<std::string>& children) {
  // These six bytes hold the header's place so that Pad4 counts them: "Translation" ends at 6 + 22
  // + 2 = 30 and is padded to 32.
  std::string out(6, '\0');
  for (const char c : key) Put16(out, static_cast<unsigned char>(c));
  Put16(out, 0);
  Pad4(out);
  out += value;
  for (const std::string& child : children) {
    // Padding goes before a child, so a node's length leaves out the filler that follows it in its
    // parent.
    Pad4(out);
    out += child;
  }
  if (out.size() > 0xFFFF)
    throw std::length_error("a version record node is longer than 65535 bytes");
  std::string header;
  Put16(header, static_cast<std::uint32_t>(out.size()));
  Put16(header, valueLength);
  Put16(header, type);
  out.replace(0, 6, header);
  return out;
}

std::string Text(const std::u16string& text) {
  std::string out;
  for (const char16_t unit : text) Put16(out, unit);
  Put16(out, 0);
  return out;
}

std::uint32_t High(const std::array<std::uint16_t, 4>& v) {
  return static_cast<std::uint32_t>(v[0]) << 16 | v[1];
}
std::uint32_t Low(const std::array<std::uint16_t, 4>& v) {
  return static_cast<std::uint32_t>(v[2]) << 16 | v[3];
}

}  // namespace

std::string WriteVersionRecord(const VersionRecord& record) {
  std::string fixed;
  for (const std::uint32_t word :
       {0xFEEF04BDu, 0x00010000u, High(record.fileVersion), Low(record.fileVersion),
        High(record.productVersion), Low(record.productVersion), 0x3Fu, 0u, record.fileOS,
        record.fileType, 0u, 0u, 0u}) {
    Put32(fixed, word);
  }

  std::vector<std::string> parts;
  if (!record.stringTables.empty()) {
    std::vector<std::string> tables;
    for (const VersionStringTable& table : record.stringTables) {
      std::vector<std::string> strings;
      for (const VersionString& s : table.strings) {
        // The count includes the closing null. A value too long for the cast takes more than 65535
        // bytes, so Node throws.
        strings.push_back(
            Node(s.key, 1, static_cast<std::uint16_t>(s.value.size() + 1), Text(s.value), {}));
      }
      tables.push_back(Node(table.name, 1, 0, {}, strings));
    }
    parts.push_back(Node("StringFileInfo", 1, 0, {}, tables));
  }
  if (!record.translations.empty()) {
    std::string words;
    for (const auto& [language, codePage] : record.translations) {
      Put16(words, language);
      Put16(words, codePage);
    }
    const std::string var =
        Node("Translation", 0, static_cast<std::uint16_t>(words.size()), words, {});
    parts.push_back(Node("VarFileInfo", 1, 0, {}, {var}));
  }
  return Node("VS_VERSION_INFO", 0, static_cast<std::uint16_t>(fixed.size()), fixed, parts);
}

}  // namespace quelbrin
