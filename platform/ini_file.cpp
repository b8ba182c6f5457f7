#include "platform/ini_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "engine/cp932.h"
#include "engine/errors.h"
#include "engine/jconvex.h"
#include "platform/posix_file.h"
#include "platform/system_error.h"

namespace quelbrin {

namespace {

constexpr ByteView kCrLf = "\r\n";

// ---- Integers -------------------------------------------------------------------------------

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::int32_t> ParseHex(ByteView digits, bool negative) {
  if (digits.empty()) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : digits) {
    const int digit = HexDigit(c);
    if (digit < 0 || value > 0x0FFFFFFFu) return std::nullopt;
    value = value << 4 | static_cast<std::uint32_t>(digit);
  }
  // The bit pattern is the number; a sign negates it, wrapping like the 32-bit value it is.
  if (negative) value = 0u - value;
  return static_cast<std::int32_t>(value);
}

std::optional<std::int32_t> ParseDecimal(ByteView digits, bool negative) {
  if (digits.empty()) return std::nullopt;
  const std::int64_t limit = negative ? 2147483648 : 2147483647;
  std::int64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    if (value > limit) return std::nullopt;
  }
  return static_cast<std::int32_t>(negative ? -value : value);
}

// ---- Lines ----------------------------------------------------------------------------------

struct Line {
  ByteView text;
  ByteView end;  // its line break as found, empty for a last line without one
};

// Split at CR LF, lone CR and lone LF; a break at the very end adds no line.
std::vector<Line> SplitLines(ByteView text) {
  std::vector<Line> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t stop = text.find_first_of(kCrLf, start);
    if (stop == ByteView::npos) {
      lines.push_back({text.substr(start), {}});
      break;
    }
    std::size_t next = stop + 1;
    if (text[stop] == '\r' && next < text.size() && text[next] == '\n') ++next;
    lines.push_back({text.substr(start, stop - start), text.substr(stop, next - stop)});
    start = next;
  }
  return lines;
}

// The text the reader looks at: a NUL ends it.
ByteView VisibleText(ByteView data) { return data.substr(0, data.find('\0')); }

ByteView Trim(ByteView text) {
  std::size_t first = 0;
  std::size_t last = text.size();
  while (first < last && Byte(text[first]) <= 32) ++first;
  while (last > first && Byte(text[last - 1]) <= 32) --last;
  return text.substr(first, last - first);
}

struct ParsedLine {
  enum Kind { kBlank, kHeader, kKey, kOther } kind;  // kBlank covers comments
  ByteView name;                                     // the section's or the key's
  ByteView value;
};

ParsedLine ParseLine(ByteView raw) {
  const ByteView line = Trim(raw);
  if (line.empty() || line.front() == ';') return {ParsedLine::kBlank, {}, {}};
  if (line.front() == '[' && line.back() == ']') {
    return {ParsedLine::kHeader, Trim(line.substr(1, line.size() - 2)), {}};
  }
  const std::size_t equals = line.find('=');
  if (equals == ByteView::npos) return {ParsedLine::kOther, {}, {}};
  return {ParsedLine::kKey, Trim(line.substr(0, equals)), Trim(line.substr(equals + 1))};
}

// Names compare with ASCII letters upper-cased. The trail byte of a double-byte character
// is skipped: it may fall among the ASCII letters, and folding it would make different
// characters (ャ 83 61 and ア 83 41) one name.
Bytes FoldCase(ByteView name) {
  Bytes folded(name);
  for (std::size_t i = 0; i < folded.size(); ++i) {
    const unsigned char b = Byte(folded[i]);
    if (cp932::IsLeadByte(b)) {
      ++i;
    } else if (b >= 'a' && b <= 'z') {
      folded[i] = static_cast<char>(b - 'a' + 'A');
    }
  }
  return folded;
}

// ---- Files ----------------------------------------------------------------------------------

struct FileRead {
  int error = 0;        // errno of a failed open or read
  bool exists = false;  // a regular file of at most kMaxIniFileSize bytes is there
  bool other = false;   // something else is there, not a folder (a device, a FIFO, a huge file)
  Bytes data;
  struct stat info {};
};

// Reads the file at `path`, links followed. Only a regular file that is not too large is
// read: a device may never end, and a FIFO may be waiting for a writer.
FileRead ReadWholeFile(const std::string& path) {
  FileRead file;
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    if (errno != ENOENT && errno != ENOTDIR) file.error = errno;
    return file;
  }
  if (S_ISDIR(info.st_mode)) return file;
  if (!S_ISREG(info.st_mode) || static_cast<std::uint64_t>(info.st_size) > kMaxIniFileSize) {
    file.other = true;
    return file;
  }
  // Non-blocking, in case a FIFO took the file's place since.
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.get() < 0) {
    if (errno != ENOENT && errno != ENOTDIR) file.error = errno;
    return file;
  }
  if (::fstat(fd.get(), &file.info) != 0) {
    file.error = errno;
    return file;
  }
  if (S_ISDIR(file.info.st_mode)) return file;
  if (!S_ISREG(file.info.st_mode)) {
    file.other = true;
    return file;
  }
  // The size is only a hint (files under /proc say 0): the read itself is bounded.
  char chunk[16384];
  for (;;) {
    const ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      file.error = errno;
      return file;
    }
    file.data.append(chunk, static_cast<std::size_t>(n));
    if (file.data.size() > kMaxIniFileSize) {
      file.data.clear();
      file.other = true;
      return file;
    }
  }
  file.exists = true;
  return file;
}

// Creates the folders leading to `path` that are missing, for a settings file in a
// configuration folder that the user has never had. Private to the user, as such folders are.
void CreateFoldersFor(const std::string& path) {
  const std::string folder = FolderOf(path);
  struct stat info {};
  if (folder == "/" || folder == "." || ::stat(folder.c_str(), &info) == 0) return;
  CreateFoldersFor(folder);
  ::mkdir(folder.c_str(), 0700);  // a failure shows in the write that follows
}

// Puts `content` in place of the file at `path` in one step: written in full and synced to
// a new file in the same folder, then renamed over it.
bool ReplaceFile(const std::string& path, ByteView content, const FileRead& old) {
  int error = 0;
  ReplacementFile file(path, error);
  if (file.fd() < 0) return false;
  if (!WriteAll(file.fd(), content, error)) return false;
  if (old.exists) {
    // Keep owner and mode as a write in place would; the owner only where the system allows.
    if (::fchown(file.fd(), old.info.st_uid, old.info.st_gid) != 0) {
      // Not allowed: the file becomes the writer's, still readable and writable by it.
    }
    if (::fchmod(file.fd(), old.info.st_mode & 07777) != 0) return false;
  }
  return file.PutInPlace(error);
}

// The file's bytes with `key` set in `section`, at the place the reader looks: the last
// section of that name and the last line of the key in it. A missing key goes after the
// section's last line that is neither blank nor a comment; a missing section goes at the
// end of the text. Lines before the first header belong to no section, as for the reader.
// From a NUL on the reader sees nothing, so the text before it is edited and new lines go
// in before it; the bytes from the NUL on are kept as they are.
Bytes WithKey(ByteView data, ByteView section, ByteView key, ByteView value) {
  const ByteView text = VisibleText(data);
  const std::vector<Line> lines = SplitLines(text);
  const Bytes wantedSection = FoldCase(section);
  const Bytes wantedKey = FoldCase(key);

  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  bool sectionFound = false;
  bool inSection = false;
  std::size_t keyLine = kNone;
  std::size_t lastLine = kNone;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const ParsedLine line = ParseLine(lines[i].text);
    if (line.kind == ParsedLine::kHeader) {
      inSection = FoldCase(line.name) == wantedSection;
      if (inSection) {
        sectionFound = true;
        keyLine = kNone;
        lastLine = i;
      }
    } else if (inSection && line.kind != ParsedLine::kBlank) {
      lastLine = i;
      if (line.kind == ParsedLine::kKey && FoldCase(line.name) == wantedKey) keyLine = i;
    }
  }

  Bytes keyText(key);
  keyText += '=';
  keyText += value;

  Bytes out;
  out.reserve(data.size() + section.size() + keyText.size() + 8);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    out += i == keyLine ? ByteView(keyText) : lines[i].text;
    out += lines[i].end;
    if (sectionFound && keyLine == kNone && i == lastLine) {
      if (lines[i].end.empty()) out += kCrLf;
      out += keyText;
      out += kCrLf;
    }
  }
  if (!sectionFound) {
    if (!lines.empty() && lines.back().end.empty()) out += kCrLf;
    out += '[';
    out += section;
    out += ']';
    out += kCrLf;
    out += keyText;
    out += kCrLf;
  }
  out += data.substr(text.size());
  return out;
}

}  // namespace

// ---- ParseIniInteger --------------------------------------------------------------------------

std::optional<std::int32_t> ParseIniInteger(ByteView text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.starts_with("0x") || text.starts_with("0X")) return ParseHex(text.substr(2), negative);
  if (!text.empty() && (text.front() == '$' || text.front() == 'x' || text.front() == 'X')) {
    return ParseHex(text.substr(1), negative);
  }
  return ParseDecimal(text, negative);
}

// ---- MemIniFile -------------------------------------------------------------------------------

MemIniFile::MemIniFile(const std::string& path) {
  const FileRead file = ReadWholeFile(path);
  if (file.error != 0) {
    throw EFOpenError(
        FileErrorMessage(Utf8ToSjis(path), SystemErrorText(file.error), FileAction::Open));
  }
  for (const Line& raw : SplitLines(VisibleText(file.data))) {
    const ParsedLine line = ParseLine(raw.text);
    if (line.kind == ParsedLine::kHeader) {
      sections_.push_back({FoldCase(line.name), {}});
    } else if (line.kind == ParsedLine::kKey && !sections_.empty()) {
      sections_.back().entries.push_back({FoldCase(line.name), Bytes(line.value)});
    }
    // Lines without "=" can never be looked up, so they are not kept.
  }
}

const MemIniFile::Entry* MemIniFile::Find(ByteView section, ByteView key) const {
  const Bytes wantedSection = FoldCase(section);
  const Bytes wantedKey = FoldCase(key);
  for (auto s = sections_.rbegin(); s != sections_.rend(); ++s) {
    if (s->foldedName != wantedSection) continue;
    // Only the last section of a name counts, even when an earlier one holds the key.
    for (auto e = s->entries.rbegin(); e != s->entries.rend(); ++e) {
      if (e->foldedKey == wantedKey) return &*e;
    }
    return nullptr;
  }
  return nullptr;
}

Bytes MemIniFile::ReadString(ByteView section, ByteView key, ByteView defaultValue) const {
  const Entry* entry = Find(section, key);
  return entry ? entry->value : Bytes(defaultValue);
}

std::int32_t MemIniFile::ReadInteger(ByteView section, ByteView key,
                                     std::int32_t defaultValue) const {
  return ParseIniInteger(ReadString(section, key, {})).value_or(defaultValue);
}

bool MemIniFile::ReadBool(ByteView section, ByteView key, bool defaultValue) const {
  return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

// ---- IniFile ----------------------------------------------------------------------------------

IniFile::IniFile(std::string path) : path_(std::move(path)) {}

void IniFile::WriteString(ByteView section, ByteView key, ByteView value) const {
  const IniKey keys[] = {{section, key, Bytes(value)}};
  WriteKeys(keys);
}

void IniFile::WriteKeys(std::span<const IniKey> keys) const {
  const std::string target = FollowLinks(path_);
  CreateFoldersFor(target);
  // Read, change and replace in turn with other windows, so that none loses another's key.
  const FileLock lock(target, kLockWait);
  if (lock.Busy()) {
    Bytes names;
    for (const IniKey& k : keys) {
      if (!names.empty()) names += ", ";
      names += Bytes(k.section) + "/" + Bytes(k.key);
    }
    throw EIniFileException(SettingsBusyMessage(Utf8ToSjis(path_), names));
  }
  const FileRead file = ReadWholeFile(target);
  // A file made read-only stays as it is, though replacing it through its folder would
  // work; its mode says so even to root, for whom access() allows everything. What is no
  // settings file (a device, a FIFO, a file too large to be one) is not replaced either.
  const bool writable =
      file.error == 0 && !file.other &&
      (!file.exists || ((file.info.st_mode & 0222) != 0 && ::access(target.c_str(), W_OK) == 0));
  if (!writable) throw EIniFileException(CannotWriteMessage(Utf8ToSjis(path_)));
  Bytes data = file.data;
  for (const IniKey& k : keys) {
    // A value is cut at its first CR, LF or NUL, which would otherwise break the lines.
    const ByteView value = k.value;
    data = WithKey(data, k.section, k.key,
                   value.substr(0, value.find_first_of(ByteView("\r\n\0", 3))));
  }
  if (data.size() > kMaxIniFileSize) {
    throw EIniFileException(SettingsSizeLimitMessage(Utf8ToSjis(path_), kMaxIniFileSize));
  }
  if (!ReplaceFile(target, data, file)) {
    throw EIniFileException(CannotWriteMessage(Utf8ToSjis(path_)));
  }
}

void IniFile::WriteInteger(ByteView section, ByteView key, std::int32_t value) const {
  WriteString(section, key, std::to_string(value));
}

void IniFile::WriteBool(ByteView section, ByteView key, bool value) const {
  WriteString(section, key, value ? "1" : "0");
}

IniKey IniInteger(ByteView section, ByteView key, std::int32_t value) {
  return {section, key, std::to_string(value)};
}

IniKey IniBool(ByteView section, ByteView key, bool value) {
  return {section, key, value ? "1" : "0"};
}

}  // namespace quelbrin
