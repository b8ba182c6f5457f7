/*
 * Checks that a version record is found among a file's bytes and that single values can be read
 * from it by path. Test files go into a temporary folder, ReadFileVersionInfo reads them back, and
 * the block it returns must equal the record put in. VerQueryValue then looks up the fixed part,
 * the translation and the strings in such blocks. WriteVersionRecord builds the sample blocks,
 * while WindowsStyleRecord lays one out by hand, so the reader is not tested against that writer
 * alone.
 */
#include "platform/version_info.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/common/test_bytes.h"
#include "tools/version_record_writer.h"

namespace quelbrin {
namespace {

namespace fs = std::filesystem;
using test::Hex;
using test::ToHex;

class VersionInfoFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time from writing into, or
    // removing, each other's folder.
    dir_ = fs::temp_directory_path() / ("quelbrin_version_info_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The stream closes as the function returns, so the bytes are written out before the caller
  // gives the path to the reader.
  fs::path Write(const std::string& name, ByteView bytes) {
    const fs::path path = dir_ / name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  fs::path dir_;
};

// The table's key repeats the translation pair, 0x0411 and 0x03A4, as eight hex digits. Cut needs
// its explicit length of 5, or the string would end at the NUL before the writer saw it.
VersionRecord SampleRecord() {
  VersionRecord record;
  record.fileVersion = {2, 0, 4, 0};
  record.productVersion = {2, 0, 4, 1};
  record.stringTables = {{"041103A4",
                          {{"FileVersion", u"2.0.4.0"},
                           {"Japanese", u"日本語"},
                           {"Outside", u"x\U00020BB7y"},  // beyond the code page: the geta mark
                           {"Cut", std::u16string(u"ab\0cd", 5)},
                           {"Empty", u""}}}};
  record.translations = {{0x0411, 0x03A4}};
  return record;
}

// The key with a plausible header but no fixed part after it, which the search must pass by.
std::string StrayKey() {
  return Hex(
      "40 00 34 00 00 00 56 00 53 00 5F 00 56 00 45 00 52 00 53 00 49 00 4F 00 4E 00 5F 00 "
      "49 00 4E 00 46 00 4F 00 00 00");
}

// The bytes must not be empty, as pop_back on an empty string is undefined.
std::string ChopLast(std::string bytes) {
  bytes.pop_back();
  return bytes;
}

// The record in a file: found among other bytes, wherever it starts.
struct FileCase {
  const char* name;
  std::string contents;
  bool found;
};

void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

// Uses WithParamInterface, not TestWithParam, because VersionInfoFile already derives from
// testing::Test and a second copy of that base would be ambiguous.
class RecordInFile : public VersionInfoFile, public ::testing::WithParamInterface<FileCase> {};

TEST_P(RecordInFile, IsFoundWhereverItStarts) {
  const std::string record = WriteVersionRecord(SampleRecord());
  const fs::path file = Write("case", GetParam().contents);
  EXPECT_EQ(ToHex(ReadFileVersionInfo(file)), GetParam().found ? ToHex(record) : "");
}

// In the unaligned case 9 bytes of junk, the 38-byte stray key and 3 more bytes put the record at
// offset 50, no multiple of four. The literal is split after \x7f because the E that follows is a
// hex digit and would join the escape. The 200 zero bytes leave room after the lone stray key, so
// it is not passed by merely because the file ends.
INSTANTIATE_TEST_SUITE_P(
    VersionInfoFile, RecordInFile,
    ::testing::Values(
        FileCase{"alone", WriteVersionRecord(SampleRecord()), true},
        FileCase{"unaligned",
                 "\x7f"
                 "ELF junk" +
                     StrayKey() + "xyz" + WriteVersionRecord(SampleRecord()) + "tail",
                 true},
        FileCase{"cut_short", "head" + ChopLast(WriteVersionRecord(SampleRecord())), false},
        FileCase{"stray_key_only", "some header" + StrayKey() + std::string(200, '\0'), false},
        FileCase{"empty", "", false}),
    [](const ::testing::TestParamInfo<FileCase>& row) { return std::string(row.param.name); });

TEST_F(VersionInfoFile, NoFileOrAFolderHasNoRecord) {
  EXPECT_EQ(ReadFileVersionInfo(dir_ / "missing"), "");
  EXPECT_EQ(ReadFileVersionInfo(dir_), "");
}

TEST(VerQueryValue, FixedPartAndTranslation) {
  const std::string block = WriteVersionRecord(SampleRecord());
  Bytes value;
  ASSERT_TRUE(VerQueryValue(block, "\\", value));
  ASSERT_EQ(value.size(), sizeof(FixedFileInfo));
  FixedFileInfo fixed;
  std::memcpy(&fixed, value.data(), sizeof fixed);
  EXPECT_EQ(fixed.signature, kFixedFileInfoSignature);
  // Four 16-bit numbers are packed two to a field, the earlier one in the upper half: {2, 0, 4, 1}
  // gives 0x00020000 and 0x00040001.
  EXPECT_EQ(fixed.fileVersionMS, 0x00020000u);
  EXPECT_EQ(fixed.fileVersionLS, 0x00040000u);
  EXPECT_EQ(fixed.productVersionLS, 0x00040001u);
  EXPECT_EQ(fixed.fileOS, 4u);
  EXPECT_EQ(fixed.fileType, 1u);

  ASSERT_TRUE(VerQueryValue(block, "\\VarFileInfo\\Translation", value));
  EXPECT_EQ(ToHex(value), "11 04 A4 03");
}

const std::string kSampleBlock = WriteVersionRecord(SampleRecord());

struct PathCase {
  const char* path;
  bool found;
  Bytes value;
};

void PrintTo(const PathCase& c, std::ostream* os) { *os << c.path; }

// Letter case and doubled, missing or trailing backslashes make no difference to a path. The
// failing paths name an absent string, an absent table, something below a string, and a key that
// merely starts with Translation.
const PathCase kQueryPaths[] = {
    {"\\StringFileInfo\\041103A4\\FileVersion", true, "2.0.4.0"},
    {"\\\\StringFileInfo\\\\041103A4\\\\FileVersion", true, "2.0.4.0"},
    {"StringFileInfo\\041103A4\\FileVersion\\", true, "2.0.4.0"},
    {"\\stringfileinfo\\041103a4\\FILEVERSION", true, "2.0.4.0"},
    {"\\StringFileInfo\\041103A4\\Japanese", true, Hex("93 FA 96 7B 8C EA")},
    {"\\StringFileInfo\\041103A4\\Outside", true, "x\x81\xACy"},
    {"\\StringFileInfo\\041103A4\\Cut", true, "ab"},
    {"\\StringFileInfo\\041103A4\\Empty", true, ""},
    {"\\StringFileInfo\\041103A4\\Missing", false, ""},
    {"\\StringFileInfo\\040904B0\\FileVersion", false, ""},
    {"\\StringFileInfo\\041103A4\\FileVersion\\More", false, ""},
    {"\\VarFileInfo\\Translations", false, ""},
};

class QueryPath : public ::testing::TestWithParam<PathCase> {};

TEST_P(QueryPath, FindsItsValue) {
  const PathCase& c = GetParam();
  // The old content shows that a query overwrites its output: a path that is not found must leave
  // it empty.
  Bytes value = "earlier";
  EXPECT_EQ(VerQueryValue(kSampleBlock, c.path, value), c.found) << c.path;
  EXPECT_EQ(ToHex(value), ToHex(c.value)) << c.path;
}

INSTANTIATE_TEST_SUITE_P(VerQueryValue, QueryPath, ::testing::ValuesIn(kQueryPaths));

TEST(VerQueryValue, NoRecordInTheBlock) {
  Bytes value;
  EXPECT_FALSE(VerQueryValue(std::string(64, '\0'), "\\VarFileInfo\\Translation", value));
  EXPECT_FALSE(VerQueryValue("", "\\", value));
  VersionRecord noTranslation = SampleRecord();
  noTranslation.translations.clear();
  EXPECT_FALSE(
      VerQueryValue(WriteVersionRecord(noTranslation), "\\VarFileInfo\\Translation", value));
}

// Laid out by hand as Windows resource compilers write it, lengths counted by hand: text values
// counted in characters, an empty string with no value at all (and no padding after its key),
// the string tables before the translation table.
std::string WindowsStyleRecord() {
  // Writes the low byte first, so w(0x04BD) + w(0xFEEF) reads as the 32-bit value 0xFEEF04BD.
  const auto w = [](unsigned v) {
    return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
  };
  const auto key = [](const char* text) {
    std::string out;
    for (const char* c = text; *c; ++c) out += {*c, '\0'};
    return out + std::string(2, '\0');
  };
  const auto pad = [](std::size_t n) { return std::string(n, '\0'); };
  std::string fixed =
      w(0x04BD) + w(0xFEEF) + w(0) + w(1) + w(2) + w(1) + w(4) + w(3) + w(2) + w(1) + w(4) + w(3);
  fixed += w(0x3F) + w(0) + pad(4) + w(4) + w(4) + w(1) + w(0) + pad(12);
  // The length 42 is 6 bytes of header, 24 of key, 2 of padding and 10 of value. The value length
  // 5 is Demo and its terminator.
  const std::string productName = w(42) + w(5) + w(1) + key("ProductName") + pad(2) + key("Demo");
  const std::string empty = w(18) + w(0) + w(1) + key("Empty");
  // Padding between children counts in the parent's length, not in the child's: 24 + 42 + 2 + 18
  // is 86.
  const std::string table = w(86) + w(0) + w(1) + key("040904B0") + productName + pad(2) + empty;
  const std::string stringFileInfo = w(122) + w(0) + w(1) + key("StringFileInfo") + table;
  const std::string var = w(36) + w(4) + w(0) + key("Translation") + pad(2) + w(0x0409) + w(0x04B0);
  const std::string varFileInfo = w(68) + w(0) + w(1) + key("VarFileInfo") + pad(2) + var;
  return w(284) + w(52) + w(0) + key("VS_VERSION_INFO") + pad(2) + fixed + stringFileInfo + pad(2) +
         varFileInfo;
}

TEST_F(VersionInfoFile, ReadsTheRecordOfAWindowsExecutable) {
  const std::string record = WindowsStyleRecord();
  ASSERT_EQ(record.size(), 284u);
  const fs::path file = Write(
      "demo.exe", "MZ" + std::string(126, '\0') + "PE\0\0.rsrc" + record + std::string(7, '\0'));
  const Bytes block = ReadFileVersionInfo(file);
  ASSERT_EQ(block.size(), record.size());

  Bytes value;
  ASSERT_TRUE(VerQueryValue(block, "\\", value));
  FixedFileInfo fixed;
  std::memcpy(&fixed, value.data(), sizeof fixed);
  EXPECT_EQ(fixed.fileVersionMS, 0x00010002u);
  EXPECT_EQ(fixed.fileVersionLS, 0x00030004u);
  EXPECT_TRUE(VerQueryValue(block, "\\\\VarFileInfo\\\\Translation", value));
  EXPECT_EQ(ToHex(value), "09 04 B0 04");
  EXPECT_TRUE(VerQueryValue(block, "\\\\StringFileInfo\\\\040904B0\\\\ProductName", value));
  EXPECT_EQ(value, "Demo");
  EXPECT_TRUE(VerQueryValue(block, "\\\\StringFileInfo\\\\040904B0\\\\Empty", value));
  EXPECT_EQ(value, "");
}

}  // namespace
}  // namespace quelbrin
