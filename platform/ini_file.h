#pragma once
// The settings file in the INI layout. MemIniFile reads the whole file once and answers
// from memory; IniFile sets one key per call and leaves everything else in the file as it
// was. Section names, keys and values are code page 932 bytes; paths are file system paths
// (bytes as the system spells them, UTF-8).
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/bytes.h"
#include "platform/file_errors.h"
#include "text/input_limits.h"

namespace quelbrin {

// The integer form of a settings value: leading spaces, at most one sign, then either decimal
// digits within the signed 32-bit range, or a hexadecimal prefix ("$", "x", "X", "0x", "0X")
// and digits making any 32-bit pattern, taken as signed ("$FFFFFFFF" is -1). Nothing may
// follow. No value when the text breaks any of that.
std::optional<std::int32_t> ParseIniInteger(ByteView text);

// The largest settings file read or replaced.
inline constexpr std::uint64_t kMaxIniFileSize = kMaxSettingsFileBytes;

class MemIniFile {
 public:
  // No file at `path` (a folder counts as none) gives an empty reader, and so does what is
  // no regular file after links are followed (a device, a FIFO) or is larger than
  // kMaxIniFileSize: such a thing is not read. A file that exists but cannot be read
  // raises EFOpenError.
  explicit MemIniFile(const std::string& path);

  // Everything after the first "=" of the key's line; `defaultValue` only when the
  // section or the key is missing.
  Bytes ReadString(ByteView section, ByteView key, ByteView defaultValue) const;
  // `defaultValue` when the key is missing or its value is no integer (ParseIniInteger).
  std::int32_t ReadInteger(ByteView section, ByteView key, std::int32_t defaultValue) const;
  // An integer read with the default 1 or 0; true when it is not 0.
  bool ReadBool(ByteView section, ByteView key, bool defaultValue) const;

 private:
  struct Entry {
    Bytes foldedKey;
    Bytes value;
  };
  struct Section {
    Bytes foldedName;
    std::vector<Entry> entries;
  };

  const Entry* Find(ByteView section, ByteView key) const;

  std::vector<Section> sections_;
};

// One key to set and its value, as IniFile::WriteKeys takes them.
struct IniKey {
  ByteView section;
  ByteView key;
  Bytes value;
};

IniKey IniInteger(ByteView section, ByteView key, std::int32_t value);
IniKey IniBool(ByteView section, ByteView key, bool value);

class IniFile {
 public:
  // Touches nothing until a write.
  explicit IniFile(std::string path);

  // Sets one key, creating the file, the section or the key when missing, and replaces the
  // file as a whole so that it is never left half-written. The read, change and replace
  // hold a lock (FileLock) that other writers of the file take too, so that no key written
  // meanwhile is lost. A write the file system refuses raises EIniFileException, and so does
  // a file without any write bit and anything that MemIniFile would not read; the file
  // then stays as it was. A value is cut at its first
  // CR, LF or NUL, which would otherwise break the file's lines.
  void WriteString(ByteView section, ByteView key, ByteView value) const;
  void WriteInteger(ByteView section, ByteView key, std::int32_t value) const;
  void WriteBool(ByteView section, ByteView key, bool value) const;

  // Sets every key in one read, change and replace, as WriteString sets one: all of them
  // are written or none. None is also written when another writer holds the lock for
  // longer than kLockWait, or when the file would grow past kMaxIniFileSize (which the
  // reader would refuse from then on); EIniFileException then names the keys or the limit.
  void WriteKeys(std::span<const IniKey> keys) const;

  static constexpr std::chrono::milliseconds kLockWait{2000};

 private:
  std::string path_;
};

}  // namespace quelbrin
