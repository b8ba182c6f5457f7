#include "platform/version_info.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/cp932.h"

namespace quelbrin {
namespace {

// A record is a tree of nodes; each node is
//   WORD length, WORD valueLength, WORD type (1: text, 0: binary),
//   the NUL-terminated UTF-16LE key, padding to 32 bits, the value, padding, the children.
// valueLength counts UTF-16 units for text and bytes for binary values.
constexpr std::size_t kHeaderSize = 6;
constexpr char kRootKey[] = "VS_VERSION_INFO";

std::uint16_t Le16(ByteView bytes, std::size_t at) {
  return static_cast<std::uint16_t>(Byte(bytes[at]) | Byte(bytes[at + 1]) << 8);
}

std::uint32_t Le32(ByteView bytes, std::size_t at) {
  return static_cast<std::uint32_t>(Le16(bytes, at)) |
         static_cast<std::uint32_t>(Le16(bytes, at + 2)) << 16;
}

std::size_t Align4(std::size_t offset) { return (offset + 3) & ~std::size_t{3}; }

// UTF-16LE up to its first NUL unit, in code page 932.
Bytes Utf16ToCp932(ByteView utf16) {
  Bytes out;
  for (std::size_t at = 0; at + 1 < utf16.size(); at += 2) {
    char32_t cp = Le16(utf16, at);
    if (cp == 0) break;
    if (cp >= 0xD800 && cp < 0xDC00 && at + 3 < utf16.size()) {
      const char32_t low = Le16(utf16, at + 2);
      if (low >= 0xDC00 && low < 0xE000) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        at += 2;
      }
    }
    cp932::AppendEncoded(cp, out);
  }
  return out;
}

struct Node {
  std::size_t length = 0;
  std::uint16_t type = 0;
  ByteView key;    // UTF-16LE, without its NUL
  ByteView value;  // as valueLength gives it, cut at the node's end
  ByteView rest;   // from the value to the node's end
  ByteView children;
};

// The node at the start of `bytes`, offsets counted from there; nothing when it is malformed
// or runs past `bytes`.
std::optional<Node> ReadNode(ByteView bytes) {
  if (bytes.size() < kHeaderSize) return std::nullopt;
  Node node;
  node.length = Le16(bytes, 0);
  if (node.length < kHeaderSize || node.length > bytes.size()) return std::nullopt;
  bytes = bytes.substr(0, node.length);
  const std::size_t valueLength = Le16(bytes, 2);
  node.type = Le16(bytes, 4);

  std::size_t keyEnd = kHeaderSize;
  while (keyEnd + 1 < bytes.size() && Le16(bytes, keyEnd) != 0) keyEnd += 2;
  if (keyEnd + 1 >= bytes.size()) return std::nullopt;
  node.key = bytes.substr(kHeaderSize, keyEnd - kHeaderSize);

  const std::size_t valueBegin = std::min(Align4(keyEnd + 2), bytes.size());
  const std::size_t valueBytes = node.type == 1 ? valueLength * 2 : valueLength;
  const std::size_t valueEnd = std::min(valueBegin + valueBytes, bytes.size());
  node.value = bytes.substr(valueBegin, valueEnd - valueBegin);
  node.rest = bytes.substr(valueBegin);
  node.children = bytes.substr(std::min(Align4(valueEnd), bytes.size()));
  return node;
}

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool SameKey(ByteView a, ByteView b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return x == y || (IsAsciiLetter(x) && IsAsciiLetter(y) && (x | 0x20) == (y | 0x20));
  });
}

std::optional<Node> FindChild(const Node& parent, ByteView key) {
  ByteView children = parent.children;
  std::size_t at = 0;
  while (at < children.size()) {
    const auto child = ReadNode(children.substr(at));
    if (!child) break;
    if (SameKey(Utf16ToCp932(child->key), key)) return child;
    at = Align4(at + child->length);
  }
  return std::nullopt;
}

std::vector<ByteView> PathParts(ByteView path) {
  std::vector<ByteView> parts;
  std::size_t at = 0;
  while (at < path.size()) {
    const std::size_t end = std::min(path.find('\\', at), path.size());
    if (end > at) parts.push_back(path.substr(at, end - at));
    at = end + 1;
  }
  return parts;
}

// A well-formed root node with the fixed part, so that stray copies of the key are passed by.
bool IsRecord(const Node& node) {
  return Utf16ToCp932(node.key) == kRootKey && node.value.size() == sizeof(FixedFileInfo) &&
         Le32(node.value, 0) == kFixedFileInfoSignature;
}

}  // namespace

Bytes ReadFileVersionInfo(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  std::ostringstream contents;
  contents << in.rdbuf();
  const Bytes data = std::move(contents).str();

  Bytes needle;
  for (const char c : ByteView(kRootKey, sizeof kRootKey)) needle.append({c, '\0'});
  for (std::size_t at = data.find(needle, kHeaderSize); at != Bytes::npos;
       at = data.find(needle, at + 1)) {
    const ByteView candidate = ByteView(data).substr(at - kHeaderSize);
    const auto node = ReadNode(candidate);
    if (node && IsRecord(*node)) return Bytes(candidate.substr(0, node->length));
  }
  return {};
}

bool VerQueryValue(ByteView block, ByteView subBlock, Bytes& value) {
  value.clear();
  auto node = ReadNode(block);
  if (!node) return false;
  const std::vector<ByteView> parts = PathParts(subBlock);
  if (parts.empty()) {
    if (node->value.size() != sizeof(FixedFileInfo)) return false;
    value = node->value;
    return true;
  }
  for (const ByteView part : parts) {
    node = FindChild(*node, part);
    if (!node) return false;
  }
  // Values under the string tables are texts whatever their type word says: resource
  // compilers disagree on it and on whether valueLength counts bytes or characters.
  const bool isString = parts.size() == 3 && SameKey(parts[0], "StringFileInfo");
  if (isString) {
    value = Utf16ToCp932(node->rest);
  } else if (node->type == 1) {
    value = Utf16ToCp932(node->value);
  } else {
    value = node->value;
  }
  return true;
}

}  // namespace quelbrin
