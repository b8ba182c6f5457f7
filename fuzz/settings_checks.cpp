/*
 * Runs the settings code on arbitrary bytes and returns the first broken property as text.
 * CheckSettingsFile starts with integer parsing, then tries things that are not regular files, and
 * last writes the input's tail as a settings file. On that file it checks the bounds of the window
 * settings, notes the value of every key in kKeys, writes one key and reads them all again: the
 * written key must have changed and the others must not. The two file stages each use a WorkFolder
 * of their own.
 */
#include "fuzz/settings_checks.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/errors.h"
#include "platform/ini_file.h"
#include "platform/settings.h"

namespace quelbrin::fuzz {

namespace {

namespace k = settings_key;

struct Key {
  ByteView section;
  ByteView name;
};

// Every key the program knows, and two it does not, in odd spelling.
constexpr Key kKeys[] = {
    {k::kForm, k::kTop},
    {k::kForm, k::kLeft},
    {k::kForm, k::kHeight},
    {k::kForm, k::kWidth},
    {k::kForm, k::kSplitter},
    {k::kFont, k::kName},
    {k::kFont, k::kSize},
    {k::kOptions, k::kLinefeed},
    {k::kOptions, k::kURLhighlight},
    {k::kOptions, k::kCodePriority},
    {k::kOptions, k::kLinkChecker},
    {k::kOptions, k::kSaveUTF8},
    {"form", "TOP"},
    {"Other", "x"},
};
constexpr std::size_t kKeyCount = sizeof kKeys / sizeof kKeys[0];
// The default passed to the reader, so that an absent key can be told from an empty value. It
// starts with a byte that Trimmed would strip from a value.
constexpr ByteView kMissing = "\x01missing";

// The file one check works on, in a folder of its own removed after the check (libFuzzer
// ends without running destructors); in memory where the system offers it, as every
// write is synced.
class WorkFolder {
 public:
  WorkFolder() {
    const char* base = std::getenv("TMPDIR");
    folder_ = base != nullptr && base[0] != '\0' ? base
              : ::access("/dev/shm", W_OK) == 0  ? "/dev/shm"
                                                 : "/tmp";
    folder_ += "/quelbrin-fuzz-XXXXXX";
    // mkdtemp replaces the X's inside folder_ itself, so the string then holds the real name.
    // Without a folder no check can run, hence the abort.
    if (::mkdtemp(folder_.data()) == nullptr) std::abort();
  }
  ~WorkFolder() {
    std::error_code ignored;
    // The error_code form keeps a failed removal from throwing out of the destructor. remove_all
    // deletes the symlink CheckOtherFile makes, not its target.
    std::filesystem::remove_all(folder_, ignored);
  }
  std::string File() const { return folder_ + "/quelbrin.ini"; }

 private:
  std::string folder_;
};

bool SameName(ByteView a, ByteView b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // tolower is defined only for unsigned char values and EOF, so bytes above 127 need the cast
    // where char is signed.
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

bool FoldedEqual(const Key& a, const Key& b) {
  return SameName(a.section, b.section) && SameName(a.name, b.name);
}

// Strips every byte up to 32 from both ends, control characters as well as blanks; the result may
// be empty.
ByteView Trimmed(ByteView text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= 32) text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= 32) text.remove_suffix(1);
  return text;
}

std::string Show(ByteView bytes) {
  std::string shown;
  for (const char c : bytes) {
    char hex[5];
    // Each byte takes three characters and the terminator. The trailing blank is why the message
    // in CheckSettingsFile goes on with "instead of" without a space before it.
    std::snprintf(hex, sizeof hex, "%02X ", static_cast<unsigned char>(c));
    shown += hex;
  }
  return shown;
}

std::string CheckIntegers(ByteView data) {
  (void)ParseIniInteger(data);  // any bytes: no crash, no undefined behaviour
  std::uint32_t bits = 0;
  // Input shorter than four bytes leaves the remaining bits zero. Four FF bytes make the value -1,
  // so both "-1" and "$FFFFFFFF" must read back as -1.
  std::memcpy(&bits, data.data(), std::min<std::size_t>(data.size(), sizeof bits));
  const auto value = static_cast<std::int32_t>(bits);
  char hex[16];
  std::snprintf(hex, sizeof hex, "$%08" PRIX32, bits);
  if (ParseIniInteger(std::to_string(value)) != value)
    return "decimal " + std::to_string(value) + " reads back wrong";
  if (ParseIniInteger(hex) != value) return std::string("hexadecimal ") + hex + " reads back wrong";
  return {};
}

std::string CheckBounds(const std::string& path) {
  WindowSettings defaults;
  defaults.form.splitter = 125;
  const WindowSettings read = ReadWindowSettings(path, defaults);
  // The positions may be unset, and are then left unchecked; the splitter always has a value, and
  // its lower bound is 0 rather than kMinCoordinate.
  for (const auto& coordinate : {read.form.top, read.form.left}) {
    if (coordinate && (*coordinate < kMinCoordinate || *coordinate > kMaxCoordinate)) {
      return "position out of bounds: " + std::to_string(*coordinate);
    }
  }
  if (read.form.splitter < 0 || read.form.splitter > kMaxCoordinate) {
    return "pane height out of bounds: " + std::to_string(read.form.splitter);
  }
  // Width and height are checked only after fitting, here to a 1920 by 1080 desktop with both ends
  // of the range allowed.
  const FormSettings fitted = FitToDesktop(read.form, 1920, 1080);
  if (fitted.width < 0 || fitted.width > 1920 || fitted.height < 0 || fitted.height > 1080) {
    return "size not fitted to the desktop";
  }
  return {};
}

// The reader and the writer on what is no settings file, picked by the input's length: a
// FIFO, an endless device, a folder. Nothing is read (every key gives its default, at once)
// and the writer refuses, leaving the thing as it was.
std::string CheckOtherFile(ByteView data, const Key& key, ByteView value) {
  const WorkFolder folder;
  const std::string path = folder.File();
  static constexpr const char* kKinds[] = {"FIFO", "link to /dev/zero", "folder"};
  // An input of 7 bytes gives 1, the link. An ordinary open of the FIFO could block and /dev/zero
  // has no end, so a reader that goes wrong here may hang instead of returning a message.
  const std::size_t kind = data.size() % 3;
  const bool made = kind == 0   ? ::mkfifo(path.c_str(), 0600) == 0
                    : kind == 1 ? ::symlink("/dev/zero", path.c_str()) == 0
                                : ::mkdir(path.c_str(), 0700) == 0;
  if (!made) return "cannot make the work file";
  struct stat before {};
  // lstat looks at the link itself, not at /dev/zero, so a link replaced by a regular file shows
  // up in the comparison at the end.
  if (::lstat(path.c_str(), &before) != 0) return "cannot look at the work file";
  try {
    const MemIniFile reader(path);
    for (const Key& k : kKeys) {
      if (reader.ReadString(k.section, k.name, kMissing) != kMissing)
        return std::string("a key read from a ") + kKinds[kind];
    }
  } catch (const Exception& e) {
    return std::string(kKinds[kind]) + " raised " + e.ClassName() + ": " + e.Message();
  }
  try {
    // Coming back from this call is the failure; EIniFileException is the one accepted outcome,
    // and any other Exception is reported.
    IniFile(path).WriteString(key.section, key.name, value);
    return std::string("a key written into a ") + kKinds[kind];
  } catch (const EIniFileException&) {
    // refused, as it must be
  } catch (const Exception& e) {
    return std::string(kKinds[kind]) + " raised " + e.ClassName() + ": " + e.Message();
  }
  struct stat after {};
  // The mode covers file type and permissions, the inode number a new file put in the old one's
  // place.
  if (::lstat(path.c_str(), &after) != 0 || after.st_mode != before.st_mode ||
      after.st_ino != before.st_ino) {
    return std::string("the ") + kKinds[kind] + " was replaced";
  }
  return {};
}

}  // namespace

std::string CheckSettingsFile(ByteView data) {
  if (std::string failed = CheckIntegers(data); !failed.empty()) return failed;
  if (data.size() < 2) return {};
  const Key key = kKeys[static_cast<unsigned char>(data[0]) % kKeyCount];
  // The length byte is capped by what is left: with 10 bytes of input, a length of 3 leaves 5 for
  // the file, while 200 becomes 8 and leaves the file empty.
  const std::size_t valueSize =
      std::min<std::size_t>(static_cast<unsigned char>(data[1]), data.size() - 2);
  const ByteView value = data.substr(2, valueSize);
  const ByteView file = data.substr(2 + valueSize);
  if (std::string failed = CheckOtherFile(data, key, value); !failed.empty()) return failed;

  const WorkFolder folder;
  const std::string path = folder.File();
  {
    // The enclosing block closes the stream, which flushes the bytes to disk before anything reads
    // the path.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(file.data(), static_cast<std::streamsize>(file.size()));
    if (!out) return "cannot write the work file";
  }
  try {
    if (std::string failed = CheckBounds(path); !failed.empty()) return failed;
    Bytes before[kKeyCount];
    {
      const MemIniFile reader(path);
      for (std::size_t i = 0; i < kKeyCount; ++i)
        before[i] = reader.ReadString(kKeys[i].section, kKeys[i].name, kMissing);
    }
    IniFile(path).WriteString(key.section, key.name, value);
    // A new reader is opened after the write, so the values come from the file as it now stands.
    const MemIniFile reader(path);
    // The value is expected to end at its first CR, LF or NUL and then lose its outer blanks: " ab
    // \nc" reads back as "ab". The explicit 3 is needed to get the NUL into the set.
    const ByteView written = Trimmed(value.substr(0, value.find_first_of(ByteView("\r\n\0", 3))));
    for (std::size_t i = 0; i < kKeyCount; ++i) {
      const Bytes after = reader.ReadString(kKeys[i].section, kKeys[i].name, kMissing);
      // Entries that differ from the written key only in case must show the new value too. If
      // `written` is empty, the key must read as empty, not as kMissing.
      const bool same = FoldedEqual(kKeys[i], key);
      const ByteView expected = same ? written : ByteView(before[i]);
      if (after != expected) {
        return std::string(kKeys[i].section) + "/" + std::string(kKeys[i].name) + " reads " +
               Show(after) + "instead of " + Show(expected);
      }
    }
  } catch (const Exception& e) {
    // On a regular file no content excuses an Exception, so one from the reader or the writer
    // fails the check.
    return std::string(e.ClassName()) + ": " + e.Message();
  }
  return {};
}

}  // namespace quelbrin::fuzz
