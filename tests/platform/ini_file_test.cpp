/*
 * Pins down how MemIniFile reads a settings file and how IniFile changes one, to the exact byte
 * and message. Tables of cases feed parameterised tests: a row holds a file's text and what must
 * come out of it. The reading half starts with the integer parser alone, then goes through real
 * files in a temporary folder. The writing half compares the whole file after a write and in
 * places reads the key back with MemIniFile, so that both classes must agree on which section and
 * which line count. Work that could hang, must be killed or must run without root's rights goes to
 * a helper, which hands back a plain result for the test to judge.
 */
#include "platform/ini_file.h"

#include <grp.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include "tests/common/child_process.h"
#include "tests/common/test_files.h"
#include "tests/common/unprivileged.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "engine/errors.h"
#include "platform/file_errors.h"
#include "platform/system_error.h"

namespace quelbrin {
namespace {

using namespace std::string_literals;
namespace fs = std::filesystem;

// " に書き込めません"
const Bytes kWriteTail = " \x82\xc9\x8f\x91\x82\xab\x8d\x9e\x82\xdf\x82\xdc\x82\xb9\x82\xf1";

// ファイル "path". reason は開けません, with the system's reason for `error`
Bytes OpenFailure(const std::string& path, int error) {
  // The path goes in byte for byte, with no conversion to CP932, so the expected text fits only
  // paths whose bytes are the same in both encodings, such as ASCII ones.
  return "\x83\x74\x83\x40\x83\x43\x83\x8b \""s + path + "\". " + SystemErrorText(error) +
         " \x82\xcd\x8a\x4a\x82\xaf\x82\xdc\x82\xb9\x82\xf1";
}

using test::ReadFile;
using test::RunUnprivileged;
using test::TempFolder;
using test::WriteFile;

// ---- Integers ---------------------------------------------------------------------------------

struct IntegerTextCase {
  const char* text;
  // Empty when the text must be refused as a whole; no prefix of it may count.
  std::optional<std::int32_t> value;
};

// GoogleTest finds this overload through the argument's namespace and names a failing row by it;
// without it the row would be printed as raw bytes.
void PrintTo(const IntegerTextCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

// Decimal is held to the signed range, but hexadecimal is taken as up to 32 bits: 2147483648 fails
// while $80000000 is INT32_MIN. A minus then negates modulo 2^32, so -$FFFFFFFF is -(-1) = 1 and
// -$80000000 stays INT32_MIN. Leading zeros use up no digits. Leading spaces pass, but a tab or
// anything after the digits fails, and a hexadecimal prefix must follow the sign at once, so 00x10
// fails.
const IntegerTextCase kIntegerTexts[] = {
    {"0", 0},
    {"118", 118},
    {"+5", 5},
    {"-5", -5},
    {"   12", 12},
    {"000000000000000000042", 42},
    {"2147483647", INT32_MAX},
    {"-2147483648", INT32_MIN},
    {"$20", 32},
    {"x1F", 31},
    {"X1f", 31},
    {"0x20", 32},
    {"0XaB", 171},
    {"$7fffFFFF", INT32_MAX},
    {"$80000000", INT32_MIN},
    {"$FFFFFFFF", -1},
    {"$0000000000001", 1},
    {"-$10", -16},
    {"+$10", 16},
    {"-0x10", -16},
    {"-$FFFFFFFF", 1},
    {"-$80000000", INT32_MIN},
    // Failures.
    {"", std::nullopt},
    {" ", std::nullopt},
    {"-", std::nullopt},
    {"2147483648", std::nullopt},
    {"-2147483649", std::nullopt},
    {"99999999999999999999", std::nullopt},
    {"$100000000", std::nullopt},
    {"$", std::nullopt},
    {"0x", std::nullopt},
    {"x", std::nullopt},
    {"$G", std::nullopt},
    {"0x1g", std::nullopt},
    {"$-1", std::nullopt},
    {"0x-5", std::nullopt},
    {"00x10", std::nullopt},
    {"32px", std::nullopt},
    {"12 ", std::nullopt},
    {"1 2", std::nullopt},
    {"--1", std::nullopt},
    {"+-1", std::nullopt},
    {"- 1", std::nullopt},
    {"\t1", std::nullopt},
    {"1e3", std::nullopt},
    {"true", std::nullopt},
};

class IntegerText : public ::testing::TestWithParam<IntegerTextCase> {};

TEST_P(IntegerText, IsReadInDecimalOrHexadecimal) {
  const IntegerTextCase& c = GetParam();
  EXPECT_EQ(ParseIniInteger(c.text), c.value) << '"' << c.text << '"';
}

INSTANTIATE_TEST_SUITE_P(ParseIniInteger, IntegerText, ::testing::ValuesIn(kIntegerTexts));

// ---- Reading ----------------------------------------------------------------------------------

class MemIniFileTest : public testing::Test {
 protected:
  // Puts the content in the file first, as the reader is built from the path. The callers use the
  // returned reader as a temporary, which lives until their whole check has run.
  MemIniFile ReaderOf(ByteView content) {
    WriteFile(path_, content);
    return MemIniFile(path_);
  }

  // Must stay above path_, whose initialiser uses it: members are built in the order of their
  // declaration.
  TempFolder folder_;
  std::string path_ = folder_ / "quelbrin.ini";
};

// No file in the table below holds -7, so this result can only mean that the default was used.
constexpr std::int32_t kDefault = -7;
struct IntegerFileCase {
  const char* what;
  Bytes file;
  const char* section;
  const char* key;
  // kDefault where the key must count as missing or its text as no integer.
  std::int32_t value;
};

void PrintTo(const IntegerFileCase& c, std::ostream* os) { *os << c.what; }

// Where a section or key is repeated, the last one counts alone and sections are not merged: with
// Left=1 in the first [Form] and Top=2 in the second, Left gives the default. The reader trims
// before it parses, so a tab before 7 does no harm here, though the parser refuses "\t1" by
// itself. A bad value such as 32px gives the default, not 32. A NUL ends the whole text, not just
// its line.
const IntegerFileCase kIntegerFiles[] = {
    {"0x prefix", "[Form]\r\nTop=0x20\r\n", "Form", "Top", 32},
    {"$ prefix", "[Form]\r\nTop=$20\r\n", "Form", "Top", 32},
    {"spaces around =", "[Form]\r\nTop = 32\r\n", "Form", "Top", 32},
    {"unit after the digits", "[Form]\r\nTop=32px\r\n", "Form", "Top", kDefault},
    {"nothing after =", "[Form]\r\nTop=\r\n", "Form", "Top", kDefault},
    {"one above the range", "[Form]\r\nTop=2147483648\r\n", "Form", "Top", kDefault},
    {"all bits set", "[Form]\r\nTop=$FFFFFFFF\r\n", "Form", "Top", -1},
    {"negated hexadecimal", "[Form]\r\nTop=-$10\r\n", "Form", "Top", -16},
    {"case and spaces in the header", "[ form ]\nTOP=5\n", "Form", "Top", 5},
    {"controls trimmed", "\t[Form]\x01\r\n \tTop\t=\t7 \x1f\r\n", "Form", "Top", 7},
    {"lone CR breaks", "[Form]\rTop=7\rLeft=8", "Form", "Left", 8},
    {"second of two sections wins", "[Form]\r\nTop=1\r\n[Font]\r\n[Form]\r\nTop=2\r\n", "Form",
     "Top", 2},
    {"first of two sections is ignored", "[Form]\r\nLeft=1\r\n[Form]\r\nTop=2\r\n", "Form", "Left",
     kDefault},
    {"last line of a key wins", "[Form]\r\nWidth=500\r\nHeight=9\r\nWidth=600\r\n", "Form", "Width",
     600},
    {"line before the first header", "Top=3\r\n[Form]\r\nLeft=4\r\n", "Form", "Top", kDefault},
    {"line without =", "[Form]\r\nTop\r\n", "Form", "Top", kDefault},
    {"comment", "[Form]\r\n;Top=4\r\n", "Form", "Top", kDefault},
    {"missing section", "[Font]\r\nTop=4\r\n", "Form", "Top", kDefault},
    {"NUL ends the text", "[Form]\r\nTop=1\0 5\r\n"s, "Form", "Top", 1},
    {"nothing after a NUL", "[Form]\r\nTop=1\r\n\0Left=2\r\n[Font]\r\nSize=3\r\n"s, "Form", "Left",
     kDefault},
    {"no section after a NUL", "[Form]\r\n\0[Font]\r\nSize=3\r\n"s, "Font", "Size", kDefault},
};

class IntegerInFile : public MemIniFileTest,
                      public ::testing::WithParamInterface<IntegerFileCase> {};

TEST_P(IntegerInFile, IsReadWhereTheFileSaysSo) {
  const IntegerFileCase& c = GetParam();
  EXPECT_EQ(ReaderOf(c.file).ReadInteger(c.section, c.key, kDefault), c.value) << c.what;
}

// The prefix repeats the fixture's name, so the filter MemIniFileTest* picks these cases together
// with the plain tests of that fixture.
INSTANTIATE_TEST_SUITE_P(MemIniFileTest, IntegerInFile, ::testing::ValuesIn(kIntegerFiles));

// Must stay above kTextFiles, which is built from it: objects in one file are initialised from top
// to bottom.
const Bytes kGothic = "\x82\x6c\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4e";  // ＭＳ ゴシック
struct TextFileCase {
  const char* what;
  Bytes file;
  // Looked up in the section Font, which the test fixes for all rows.
  const char* key;
  Bytes value;
};

void PrintTo(const TextFileCase& c, std::ostream* os) { *os << c.what; }

// The first = splits the line, so Name=A=B gives A=B. A key with nothing after = is present and
// gives an empty text, unlike a missing one. Only single-byte letters are matched without case: 83
// 61 78 is found as 83 61 58, since x and X match while the trail byte 61 is compared as it is.
const TextFileCase kTextFiles[] = {
    {"value holding =", "[Font]\r\nName=A=B\r\n", "Name", "A=B"},
    {"empty value is not the default", "[Font]\r\nName=\r\n", "Name", ""},
    {"missing key", "[Font]\r\nSize=10\r\n", "Name", "<default>"},
    {"CP932 bytes kept, ends trimmed", "[Font]\r\nName=  " + kGothic + " \t\r\n", "Name", kGothic},
    // 83 61 (ャ) would become 83 41 (ア) if trail bytes were upper-cased.
    {"trail byte not case-folded", "[Font]\r\n\x83\x61=1\r\n", "\x83\x41", "<default>"},
    {"double-byte key found", "[Font]\r\n\x83\x61x=1\r\n", "\x83\x61X", "1"},
};

class TextInFile : public MemIniFileTest, public ::testing::WithParamInterface<TextFileCase> {};

TEST_P(TextInFile, IsReadAfterTheFirstEquals) {
  const TextFileCase& c = GetParam();
  EXPECT_EQ(ReaderOf(c.file).ReadString("Font", c.key, "<default>"), c.value) << c.what;
}

INSTANTIATE_TEST_SUITE_P(MemIniFileTest, TextInFile, ::testing::ValuesIn(kTextFiles));

struct BooleanFileCase {
  const char* line;
  bool defaultValue;
  bool value;
};

void PrintTo(const BooleanFileCase& c, std::ostream* os) {
  *os << c.line << " default " << c.defaultValue;
}

// Any integer but 0 is true, so -1 and $10 count as true. The word true is no integer and falls
// back to the default; it is tried with both defaults, since one alone could not tell a fallback
// from a value that was read.
const BooleanFileCase kBooleanFiles[] = {
    {"LinkChecker=true", false, false}, {"LinkChecker=true", true, true},
    {"LinkChecker=2", false, true},     {"LinkChecker=-1", false, true},
    {"LinkChecker=$10", false, true},   {"LinkChecker=0", true, false},
    {"LinkChecker=0x0", true, false},   {"Other=0", true, true},
};

class BooleanInFile : public MemIniFileTest,
                      public ::testing::WithParamInterface<BooleanFileCase> {};

TEST_P(BooleanInFile, IsReadAsAnInteger) {
  const BooleanFileCase& c = GetParam();
  EXPECT_EQ(ReaderOf("[Options]\r\n"s + c.line + "\r\n")
                .ReadBool("Options", "LinkChecker", c.defaultValue),
            c.value)
      << c.line << " default " << c.defaultValue;
}

INSTANTIATE_TEST_SUITE_P(MemIniFileTest, BooleanInFile, ::testing::ValuesIn(kBooleanFiles));

TEST_F(MemIniFileTest, NoFileGivesDefaults) {
  // A regular file in the place of a folder: plain/q.ini lies under it and cannot exist. Its Top=1
  // would show if the reader took the parent for the settings file.
  WriteFile(folder_ / "plain", "[Form]\r\nTop=1\r\n");
  fs::create_directory(folder_ / "folder.ini");
  for (const std::string& path :
       {folder_ / "missing.ini", folder_ / "folder.ini", folder_ / "plain/q.ini"}) {
    const MemIniFile reader(path);
    EXPECT_EQ(reader.ReadInteger("Form", "Top", 42), 42) << path;
    EXPECT_EQ(reader.ReadString("Font", "Name", "x"), "x") << path;
  }
  // Looking for settings must not create them.
  EXPECT_FALSE(fs::exists(folder_ / "missing.ini"));
}

TEST_F(MemIniFileTest, UnopenableFileRaisesOpenError) {
  WriteFile(path_, "[Form]\r\nTop=1\r\n");
  // No one's to read but root's: not its owner's when the tests run without root's rights,
  // as a package build does, nor the unprivileged child's of a run as root.
  ::chmod(path_.c_str(), 0000);
  // The exception is turned into its message inside the callback, because only bytes come back
  // from it. The text "read" stands for no error and can never equal the expected message.
  const std::optional<Bytes> message = RunUnprivileged([this]() -> Bytes {
    try {
      MemIniFile reader(path_);
      return "read";
    } catch (const EFOpenError& e) {
      return e.Message();
    }
  });
  // An empty result means that the callback could not be run without root's rights, which says
  // nothing about the reader, so the test is skipped rather than failed.
  if (!message) GTEST_SKIP() << "cannot drop root's rights here";
  EXPECT_EQ(*message, OpenFailure(path_, EACCES));
}

TEST(MemIniFile, UnreadableFileRaisesOpenError) {
  // Opens fine but fails to read: what lies at offset 0 of a process's memory is unmapped.
  const std::string path = "/proc/self/mem";
  if (!fs::exists(path)) GTEST_SKIP() << "no /proc";
  try {
    // The constructor does the reading, so the error must come from here and not from a later Read
    // call.
    MemIniFile reader(path);
    FAIL() << "read without error";
  } catch (const EFOpenError& e) {
    // A failed read is reported with the same type and wording as a failed open; only the system's
    // reason differs, EIO in place of EACCES.
    EXPECT_EQ(e.Message(), OpenFailure(path, EIO));
  }
}

// ---- Writing ----------------------------------------------------------------------------------

class IniFileTest : public testing::Test {
 protected:
  TempFolder folder_;
  // Only named here, not created: a test that needs a file before the write makes it itself.
  std::string path_ = folder_ / "quelbrin.ini";
};

TEST_F(IniFileTest, CreatesAMissingFile) {
  const IniFile writer(path_);
  // Building the writer must not touch the disk; the file appears with the first write.
  EXPECT_FALSE(fs::exists(path_)) << "created before any write";
  writer.WriteInteger("Form", "Top", 118);
  writer.WriteInteger("Form", "Left", INT32_MIN);
  writer.WriteBool("Options", "Linefeed", true);
  writer.WriteBool("Options", "LinkChecker", false);
  writer.WriteString("Font", "Name", "\x82\x6c\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4e");
  // Sections and keys stand in the order of their first write, with CR LF breaks, and booleans are
  // stored as 1 and 0, which ReadBool takes back as integers.
  EXPECT_EQ(ReadFile(path_),
            "[Form]\r\nTop=118\r\nLeft=-2147483648\r\n"
            "[Options]\r\nLinefeed=1\r\nLinkChecker=0\r\n"
            "[Font]\r\nName=\x82\x6c\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4e\r\n");
  std::vector<std::string> names;
  // A folder is listed in no fixed order, hence the sort before the comparison. The lock file is
  // expected to stay beside the settings.
  for (const auto& entry : fs::directory_iterator(folder_.path()))
    names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"quelbrin.ini", "quelbrin.ini.lock"}))
      << "a temporary file was left behind";
}

TEST_F(IniFileTest, KeepsEverythingElseOfAHandWrittenFile) {
  // Mixes CR LF, LF and a lone CR and ends without a break, so that a writer which normalises line
  // ends anywhere is caught.
  WriteFile(path_,
            "; Quelbrin settings\r\n"
            "stray=1\n"
            "[Form]\r\n"
            "Top=10\r\n"
            "  ; placement  \r\n"
            "Left=20\r"
            "Custom=keep me\r\n"
            "\r\n"
            "[Font]\n"
            "Name=\x82\x6c\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4e\n"
            "Size=10");
  const IniFile writer(path_);
  writer.WriteInteger("Form", "Top", 118);
  // A new key goes after the section's last key line, Custom, and before the blank line that sets
  // off the next section.
  writer.WriteInteger("Form", "Splitter", 125);
  writer.WriteString("Font", "Name", "\x82\x6c\x82\x72 \x96\xbe\x92\xa9");  // ＭＳ 明朝
  // Replaces the last line, which has no break. The break shown after Size=12 below is needed once
  // [Options] follows it.
  writer.WriteInteger("Font", "Size", 12);
  writer.WriteBool("Options", "LinkChecker", false);
  EXPECT_EQ(ReadFile(path_),
            "; Quelbrin settings\r\n"
            "stray=1\n"
            "[Form]\r\n"
            "Top=118\r\n"
            "  ; placement  \r\n"
            "Left=20\r"
            "Custom=keep me\r\n"
            "Splitter=125\r\n"
            "\r\n"
            "[Font]\n"
            "Name=\x82\x6c\x82\x72 \x96\xbe\x92\xa9\n"
            "Size=12\r\n"
            "[Options]\r\n"
            "LinkChecker=0\r\n");

  const MemIniFile reader(path_);
  EXPECT_EQ(reader.ReadInteger("Form", "Top", 0), 118);
  EXPECT_EQ(reader.ReadInteger("Form", "Left", 0), 20);
  EXPECT_EQ(reader.ReadInteger("Form", "Splitter", 0), 125);
  EXPECT_EQ(reader.ReadString("Form", "Custom", ""), "keep me");
  EXPECT_EQ(reader.ReadString("Font", "Name", ""), "\x82\x6c\x82\x72 \x96\xbe\x92\xa9");
  EXPECT_EQ(reader.ReadInteger("Font", "Size", 0), 12);
  EXPECT_FALSE(reader.ReadBool("Options", "LinkChecker", true));
}

struct WrittenKeyCase {
  const char* what;
  Bytes before;
  const char* section;
  const char* key;
  // The whole file, so that a change to any other line shows too.
  Bytes after;
};

void PrintTo(const WrittenKeyCase& c, std::ostream* os) { *os << c.what; }

// A key goes where MemIniFile will look for it: with two [Form] sections Top is added to the
// second, though the first already has one, and of two Width lines the last is changed. A replaced
// line takes the caller's spelling and loses its spaces, while a matching header stays as it is.
// With no key line in the section the new one comes right after the header, ahead of a comment.
// New text is put before a NUL, as nothing behind it would be read, and the bytes from the NUL on
// are kept.
const WrittenKeyCase kWrittenKeys[] = {
    {"names matched without case", "[ form ]\r\nTOP = 1\r\n", "Form", "Top",
     "[ form ]\r\nTop=5\r\n"},
    {"second of two sections", "[Form]\r\nTop=1\r\n[Font]\r\nSize=9\r\n[Form]\r\nLeft=2\r\n",
     "Form", "Top", "[Form]\r\nTop=1\r\n[Font]\r\nSize=9\r\n[Form]\r\nLeft=2\r\nTop=5\r\n"},
    {"last line of a repeated key", "[Form]\r\nWidth=500\r\nWidth=600\r\n[Font]\r\n", "Form",
     "Width", "[Form]\r\nWidth=500\r\nWidth=5\r\n[Font]\r\n"},
    {"line before the first header", "Top=1\r\n[Form]\r\n", "Form", "Top",
     "Top=1\r\n[Form]\r\nTop=5\r\n"},
    {"no header at all", "Top=1", "Form", "Top", "Top=1\r\n[Form]\r\nTop=5\r\n"},
    {"header without a break", "[Form]", "Form", "Top", "[Form]\r\nTop=5\r\n"},
    {"comment is no key", "[Form]\r\n;Top=1\r\n", "Form", "Top", "[Form]\r\nTop=5\r\n;Top=1\r\n"},
    {"section only after a NUL", "[Form]\r\nTop=1\r\n\0[Font]\r\nName=x\r\n"s, "Font", "Name",
     "[Form]\r\nTop=1\r\n[Font]\r\nName=5\r\n\0[Font]\r\nName=x\r\n"s},
    {"NUL inside a line", "[Form]\r\nTop=1\0garbage"s, "Form", "Left",
     "[Form]\r\nTop=1\r\nLeft=5\r\n\0garbage"s},
    {"trail byte not case-folded", "[\x83\x61]\r\n", "\x83\x41", "k",
     "[\x83\x61]\r\n[\x83\x41]\r\nk=5\r\n"},
};

class WrittenKey : public IniFileTest, public ::testing::WithParamInterface<WrittenKeyCase> {};

TEST_P(WrittenKey, IsWhereTheReaderLooks) {
  const WrittenKeyCase& c = GetParam();
  WriteFile(path_, c.before);
  IniFile(path_).WriteString(c.section, c.key, "5");
  EXPECT_EQ(ReadFile(path_), c.after) << c.what;
  // The default of 0 differs from the 5 written, so a key put where the reader does not look fails
  // here even if the bytes seem plausible.
  EXPECT_EQ(MemIniFile(path_).ReadInteger(c.section, c.key, 0), 5) << c.what;
}

INSTANTIATE_TEST_SUITE_P(IniFileTest, WrittenKey, ::testing::ValuesIn(kWrittenKeys));

TEST_F(IniFileTest, CutsAValueAtALineBreak) {
  const IniFile writer(path_);
  // Written whole, this value would add a [Form] header to the file and change what later reads
  // find.
  writer.WriteString("Font", "Name", "A\r\n[Form]");
  // The s suffix keeps the NUL and what follows it in the string; a plain literal would be cut to
  // "1" before the writer saw it.
  writer.WriteString("Font", "Size", "1\0 2"s);
  EXPECT_EQ(ReadFile(path_), "[Font]\r\nName=A\r\nSize=1\r\n");
}

TEST_F(IniFileTest, KeepsTheFilesMode) {
  WriteFile(path_, "[Form]\r\nTop=1\r\n");
  ::chmod(path_.c_str(), 0604);
  // Mode 0604 is neither the 0600 of a private temporary file nor the usual 0644 of a new one, so
  // a writer that replaces the file without carrying its mode over fails.
  IniFile(path_).WriteInteger("Form", "Top", 2);
  struct stat info {};
  ASSERT_EQ(::stat(path_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0604u);
  EXPECT_EQ(ReadFile(path_), "[Form]\r\nTop=2\r\n");
}

// Also the starting text of the killed-writer test further down.
const Bytes kContent = "[Form]\r\nTop=1\r\n";
struct RefusedWriteCase {
  const char* what;
  std::string path;                                  // under the folder, UTF-8
  Bytes pathInMessage;                               // the same, as CP932
  // Runs after the file has been written, since it may move that file or take away its write bits.
  std::function<void(const std::string&)> obstruct;  // given the full path
  // True where a file with kContent must exist first and be found unchanged afterwards.
  bool fileBefore;
};

void PrintTo(const RefusedWriteCase& c, std::ostream* os) { *os << c.what; }

// The last row makes the settings path itself a folder inside a Japanese-named one; its message
// must show that name in CP932, although the path is given in UTF-8.
const RefusedWriteCase kRefusedWrites[] = {
    {"settings file is a folder", "quelbrin.ini", "quelbrin.ini",
     [](const std::string& p) { fs::create_directory(p); }, false},
    // Its mode says no even to root, whom access() lets write anything.
    {"file without write bits", "quelbrin.ini", "quelbrin.ini",
     [](const std::string& p) { ::chmod(p.c_str(), 0444); }, true},
    {"symlink to a file without write bits", "quelbrin.ini", "quelbrin.ini",
     [](const std::string& p) {
       // The real file moves aside and a link takes its name. The write bits are missing on the
       // target, so the writer must judge the file behind the link.
       fs::rename(p, p + ".real");
       ::chmod((p + ".real").c_str(), 0400);
       // A relative link is resolved from the folder it lies in, so the bare name is enough.
       fs::create_symlink("quelbrin.ini.real", p);
     },
     true},
    {"path under a regular file", "plain/quelbrin.ini", "plain/quelbrin.ini",
     [](const std::string& p) { WriteFile(fs::path(p).parent_path(), "x"); }, false},
    {"folder named in Japanese", "\xE8\xA8\xAD\xE5\xAE\x9A/quelbrin.ini",
     "\x90\xdd\x92\xe8/quelbrin.ini", [](const std::string& p) { fs::create_directories(p); },
     false},
};

class RefusedWrite : public IniFileTest, public ::testing::WithParamInterface<RefusedWriteCase> {};

TEST_P(RefusedWrite, RaisesAndLeavesTheFileAsItWas) {
  const RefusedWriteCase& c = GetParam();
  const TempFolder folder;
  const std::string path = folder / c.path;
  if (c.fileBefore) WriteFile(path, kContent);
  c.obstruct(path);
  try {
    IniFile(path).WriteInteger("Form", "Top", 2);
    ADD_FAILURE() << c.what << ": written";
  } catch (const EIniFileException& e) {
    // The folder's own path is expected unchanged; only the part under it is compared in its CP932
    // form.
    EXPECT_EQ(e.Message(), folder.path() + "/" + c.pathInMessage + kWriteTail) << c.what;
  }
  if (c.fileBefore) {
    EXPECT_EQ(ReadFile(path), kContent) << c.what;
  }
  // Searched recursively because some rows put the settings path in a subfolder. The full path is
  // tested, so the temporary folder's own name must not contain .tmp either.
  for (const auto& entry : fs::recursive_directory_iterator(folder.path())) {
    EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos)
        << c.what << ": " << entry.path();
  }
}

INSTANTIATE_TEST_SUITE_P(IniFileTest, RefusedWrite, ::testing::ValuesIn(kRefusedWrites));

TEST_F(IniFileTest, KeysBeforeAFailedWriteStayWritten) {
  const IniFile writer(path_);
  writer.WriteInteger("Form", "Top", 118);
  ::chmod(path_.c_str(), 0444);
  // The first write is already in the file at this point: keys are stored one by one, not gathered
  // until the writer is destroyed.
  EXPECT_THROW(writer.WriteInteger("Form", "Left", 20), EIniFileException);
  EXPECT_EQ(ReadFile(path_), "[Form]\r\nTop=118\r\n");
  ::chmod(path_.c_str(), 0644);
  // The same writer works again once the mode allows it; a refused write leaves it usable.
  writer.WriteInteger("Form", "Left", 20);
  EXPECT_EQ(ReadFile(path_), "[Form]\r\nTop=118\r\nLeft=20\r\n");
}

TEST_F(IniFileTest, LeavesAReadOnlyFileAlone) {
  // The folder lets anyone replace the file; only the file's own mode says no.
  ::chmod(folder_.path().c_str(), 0777);
  WriteFile(path_, "[Form]\r\nTop=1\r\n");
  ::chmod(path_.c_str(), 0444);
  // Root could write regardless of the mode, so the attempt is made without root's rights, and the
  // outcome comes back as text.
  const std::optional<Bytes> message = RunUnprivileged([this]() -> Bytes {
    try {
      IniFile(path_).WriteInteger("Form", "Top", 2);
      return "written";
    } catch (const EIniFileException& e) {
      return e.Message();
    }
  });
  if (!message) GTEST_SKIP() << "cannot drop root's rights here";
  EXPECT_EQ(*message, path_ + kWriteTail);
  EXPECT_EQ(ReadFile(path_), "[Form]\r\nTop=1\r\n");
}

TEST_F(IniFileTest, LinkPlantedAtATemporaryNameIsNeverWrittenThrough) {
  // Another user's planted links at every name a temporary file might have had so far.
  const std::string victim = folder_ / "victim";
  WriteFile(victim, "secret");
  WriteFile(path_, "[Form]\r\nTop=1\r\n");
  // A writer that opened one of these names for its temporary data would follow the link and
  // overwrite the victim.
  for (const char* name : {".tmp", ".new", "~", ".bak"}) fs::create_symlink(victim, path_ + name);
  const IniFile writer(path_);
  writer.WriteInteger("Form", "Top", 2);
  // A second write also meets whatever the first one left in the folder.
  writer.WriteInteger("Form", "Left", 3);
  EXPECT_EQ(ReadFile(victim), "secret");
  // Had a planted link been used as the temporary file and renamed into place, the settings path
  // would now be a link.
  EXPECT_FALSE(fs::is_symlink(path_));
  EXPECT_EQ(ReadFile(path_), "[Form]\r\nTop=2\r\nLeft=3\r\n");
  for (const char* name : {".tmp", ".new", "~", ".bak"}) {
    EXPECT_TRUE(fs::is_symlink(path_ + name)) << name;
  }
}

TEST_F(IniFileTest, SymlinkedFileHasItsTargetWritten) {
  struct Case {
    const char* what;
    // Stored in the link as given; a relative one counts from the folder of path_, not from the
    // current folder.
    std::string link;    // what the settings path points to
    std::string target;  // the file that must be written
    bool targetBefore;
  };
  fs::create_directory(folder_ / "real");
  const Case cases[] = {
      {"absolute link", folder_ / "real/a.ini", folder_ / "real/a.ini", true},
      {"relative link", "real/b.ini", folder_ / "real/b.ini", true},
      {"link to a link", "c-link.ini", folder_ / "real/c.ini", true},
      {"link to a file not made yet", "real/d.ini", folder_ / "real/d.ini", false},
  };
  // Makes the third case a chain: path_ points to c-link.ini, which points to real/c.ini.
  fs::create_symlink("real/c.ini", folder_ / "c-link.ini");
  for (const Case& c : cases) {
    // Clears the link of the case before, as a link cannot be made over an existing name. Only the
    // link goes, not its target; in the first round there is nothing to remove, which is no error.
    fs::remove(path_);
    if (c.targetBefore) WriteFile(c.target, "[Form]\r\nTop=1\r\n");
    fs::create_symlink(c.link, path_);
    IniFile(path_).WriteInteger("Form", "Top", 7);
    // The link must survive: a writer that put its new file at path_ itself would leave the target
    // with its old text.
    EXPECT_TRUE(fs::is_symlink(path_)) << c.what;
    EXPECT_EQ(ReadFile(c.target), "[Form]\r\nTop=7\r\n") << c.what;
    EXPECT_EQ(MemIniFile(path_).ReadInteger("Form", "Top", 0), 7) << c.what;
  }
}

TEST_F(IniFileTest, CreatesTheFoldersOfANewFile) {
  // Two levels of folders are missing, so both must be made on the way.
  const std::string path = folder_ / "config/quelbrin/quelbrin.ini";
  IniFile(path).WriteInteger("Form", "Top", 7);
  EXPECT_EQ(ReadFile(path), "[Form]\r\nTop=7\r\n");
  struct stat info {};
  ASSERT_EQ(::stat((folder_ / "config/quelbrin").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u) << "a configuration folder is the user's own";
}

// ---- What is no settings file -----------------------------------------------------------------

// The kind of file and its size as lstat() sees them: what must not change.
std::string Shape(const std::string& path) {
  std::string shape;
  // Looks at the link itself and at what it leads to; for a file that is no link both give the
  // same entry.
  for (const auto look : {::lstat, ::stat}) {
    struct stat info {};
    if (look(path.c_str(), &info) != 0) return "missing";
    // The inode number gives away a file that was replaced by another of the same mode and size.
    shape += std::to_string(info.st_mode) + "/" + std::to_string(info.st_ino) + "/" +
             std::to_string(info.st_size) + " ";
  }
  return shape;
}

// A file that sets Top and then fills up to `size` bytes with a comment.
Bytes FileOfSize(std::size_t size) {
  Bytes data = "[Form]\r\nTop=1\r\n;";
  // The opening text is 16 bytes long, so a smaller size would cut into it.
  data.resize(size, 'x');
  return data;
}

struct OtherFileCase {
  const char* what;
  std::function<void(const std::string&)> make;
  bool read;  // read as a settings file; never replaced, as a file of 1 MiB cannot grow
};

void PrintTo(const OtherFileCase& c, std::ostream* os) { *os << c.what; }

// The limit itself is still accepted: kMaxIniFileSize bytes are read and one byte more is not. The
// device never ends, and opening a FIFO to read normally waits for a writer, so a reader that does
// not check the kind of file would hang on either.
const OtherFileCase kOtherFiles[] = {
    {"symlink to an endless device",
     [](const std::string& p) { fs::create_symlink("/dev/zero", p); }, false},
    {"FIFO", [](const std::string& p) { ::mkfifo(p.c_str(), 0666); }, false},
    {"file of 1 MiB and a byte",
     [](const std::string& p) { WriteFile(p, FileOfSize(kMaxIniFileSize + 1)); }, false},
    {"symlink to a file of 1 MiB and a byte",
     [](const std::string& p) {
       WriteFile(p + ".real", FileOfSize(kMaxIniFileSize + 1));
       fs::create_symlink(p + ".real", p);
     },
     false},
    {"file of 1 MiB, read but kept from growing past what is read",
     [](const std::string& p) { WriteFile(p, FileOfSize(kMaxIniFileSize)); }, true},
};

class OtherFile : public IniFileTest, public ::testing::WithParamInterface<OtherFileCase> {};

// Neither read (the defaults apply, at once) nor replaced (the write fails as for a file
// without write bits). Run in a child process that an endless read cannot hold for good.
TEST_P(OtherFile, IsNeitherReadNorReplaced) {
  const OtherFileCase& c = GetParam();
  c.make(path_);
  // Taken with stat calls only, which do not open the file and so cannot block on the FIFO.
  const std::string before = Shape(path_);
  const std::optional<std::string> result = test::RunInChild(20, [this] {
    // Gives 1 if the file's Top was read and 42 if the default was used.
    std::string seen = std::to_string(MemIniFile(path_).ReadInteger("Form", "Top", 42));
    try {
      // Left is not in any of these files, so the write has to add a line. Changing Top=1 to Top=2
      // would keep the size and not test the limit.
      IniFile(path_).WriteInteger("Form", "Left", 2);
      seen += " written";
    } catch (const EIniFileException& e) {
      seen += " " + e.Message();
    }
    return seen;
  });
  ASSERT_TRUE(result) << c.what << ": no answer within 20 s";
  if (c.read) {
    EXPECT_EQ(*result, "1 " + SettingsSizeLimitMessage(path_, kMaxIniFileSize)) << c.what;
  } else {
    EXPECT_EQ(*result, "42 " + path_ + kWriteTail) << c.what;
  }
  EXPECT_EQ(Shape(path_), before) << c.what;
}

INSTANTIATE_TEST_SUITE_P(IniFileTest, OtherFile, ::testing::ValuesIn(kOtherFiles));

// ---- Writers at the same time -----------------------------------------------------------------

TEST_F(IniFileTest, WritersAtTheSameTimeKeepEachOthersKeys) {
  // Each writer has its own section, so the only way to lose a key is for one write to replace the
  // file from a copy read before another's write arrived.
  constexpr int kWriters = 4;
  constexpr int kKeys = 40;
  WriteFile(path_, "[Form]\r\nTop=1\r\n");
  // Serves as a starting gate: nothing is ever written to it, and the children wait in read()
  // until its last write end is closed.
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  std::vector<pid_t> children;
  for (int w = 0; w < kWriters; ++w) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child first closes its own copy of the write end; while any copy stays open, read() sees
    // no end of file and the children would wait forever.
    if (child == 0) {
      ::close(go[1]);
      char start;
      // At the end of the pipe read() returns 0, which is the signal to start; only a negative
      // result is an error.
      if (::read(go[0], &start, 1) < 0) ::_exit(2);  // all start at once
      // A child leaves through _exit on each path, since a return or an escaping exception would
      // carry on with the parent's test run in the child.
      try {
        const IniFile writer(path_);
        for (int k = 0; k < kKeys; ++k) {
          // The value names its writer and key, as kKeys is below 1000: writer 2 and key 7 give
          // 2007, so a mixed-up value is noticed as well as a missing one.
          writer.WriteInteger("W" + std::to_string(w), "K" + std::to_string(k), w * 1000 + k);
        }
      } catch (...) {
        ::_exit(1);
      }
      ::_exit(0);
    }
    children.push_back(child);
  }
  ::close(go[0]);
  ::close(go[1]);  // the end of the pipe lets them go
  // All children must have ended before the file is read, or keys still to come would count as
  // lost.
  for (const pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const MemIniFile reader(path_);
  int lost = 0;
  for (int w = 0; w < kWriters; ++w) {
    for (int k = 0; k < kKeys; ++k) {
      // No writer stores a negative number, so -1 can only mean a missing key.
      if (reader.ReadInteger("W" + std::to_string(w), "K" + std::to_string(k), -1) != w * 1000 + k)
        ++lost;
    }
  }
  EXPECT_EQ(lost, 0);
  // The key that stood in the file before the writers started must survive them too.
  EXPECT_EQ(reader.ReadInteger("Form", "Top", 0), 1);
}

// ---- Killed writers -----------------------------------------------------------------------------

TEST_F(IniFileTest, WriterKilledOnTheWayLeavesTheFileAndNothingElse) {
  // Written in full beforehand, so that a damaged or half-replaced file can be told from the old
  // one.
  WriteFile(path_, kContent);
  // Asserted, because the checks below prove nothing about an interrupted write if this fails.
  ASSERT_TRUE(test::KilledWhileWriting(
      4096, [this] { IniFile(path_).WriteString("Font", "Name", Bytes(16384, 'x')); }));
  EXPECT_EQ(ReadFile(path_), kContent);
  for (const auto& entry : fs::directory_iterator(folder_.path())) {
    const std::string name = entry.path().filename();
    // The lock file may stay, as it does after a normal write, but no partly written temporary
    // file may.
    EXPECT_TRUE(name == "quelbrin.ini" || name == "quelbrin.ini.lock") << name;
  }
}

}  // namespace
}  // namespace quelbrin
