// The version-record component: the splitting of the file version, the program's own record
// as the build embeds it, and records of other shapes.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>

#include "platform/version_info.h"
#include "tools/version_record_writer.h"
#include "ui/CEVersionInfo.h"

using quelbrin::Bytes;
using quelbrin::kInfoNotAvailable;
using quelbrin::VersionParts;

namespace {

// Checks how a version string is cut into four parts, then how TCEVersionInfo fills its fields
// from the running program's record and from files made for the test. Properties flattens a
// component into one list, which the expected lists match by position. For the made files, Record
// builds a record with one string table, WriteVersionRecord turns it into bytes, and the fixture's
// Write stores them in a temporary file whose path goes to GetInfo.
const VersionParts kNotAvailable{kInfoNotAvailable, kInfoNotAvailable, kInfoNotAvailable,
                                 kInfoNotAvailable};

struct FileVersionCase {
  const char* version;
  VersionParts parts;
};

void PrintTo(const FileVersionCase& c, std::ostream* os) { *os << '"' << c.version << '"'; }

// Parts are cut off the front at up to three separators, and the rest goes to the fourth part:
// "2.0.4" gives 2 and 0, then 4 lands in the fourth while the third stays empty. Where there is a
// dot, a comma is ordinary text, as in "2.0,4". Spaces are kept, and without a separator all four
// parts are the not-available text.
const FileVersionCase kFileVersions[] = {
    {"2.0.4.0", {"2", "0", "4", "0"}},
    {"2.0.4", {"2", "0", "", "4"}},
    {"2.0", {"2", "", "", "0"}},
    {"1.2.3.4.5", {"1", "2", "3", "4.5"}},
    {"2,0,4,0", {"2", "0", "4", "0"}},
    {"2, 0, 4, 0", {"2", " 0", " 4", " 0"}},
    {"2.0,4", {"2", "", "", "0,4"}},
    {"..", {"", "", "", ""}},
    {"", kNotAvailable},
    {"2 0 4 0", kNotAvailable},
};

class FileVersionText : public ::testing::TestWithParam<FileVersionCase> {};

TEST_P(FileVersionText, SplitsIntoFourParts) {
  const FileVersionCase& c = GetParam();
  EXPECT_EQ(quelbrin::SplitFileVersion(c.version), c.parts) << '"' << c.version << '"';
}

INSTANTIATE_TEST_SUITE_P(SplitFileVersion, FileVersionText, ::testing::ValuesIn(kFileVersions));

// The order matters, since expected lists are compared by position: ten text fields, then the four
// version parts. A field added here also changes the count of 14 used for a missing record.
std::vector<Bytes> Properties(const TCEVersionInfo& info) {
  return {info.CompanyName,      info.FileDescription,
          info.FileVersion,      info.Internalname,
          info.LegalCopyright,   info.LegalTradeMarks,
          info.OriginalFilename, info.ProductName,
          info.ProductVersion,   info.Comments,
          info.MajorVersion,     info.MinorVersion,
          info.Release,          info.Build};
}

// The test program links the library and with it the record the build writes for the program.
TEST(TCEVersionInfo, ReadsTheRunningProgramsRecord) {
  const TCEVersionInfo info(nullptr);
  const std::vector<Bytes> expected = {"",
                                       "URL decode utility",
                                       "2.0.4.0",
                                       "quelbrin",
                                       "Copyright (C) 2026 The Quelbrin developers",
                                       "",
                                       "quelbrin",
                                       "Quelbrin",
                                       "2.0.4.0",
                                       "",
                                       "2",
                                       "0",
                                       "4",
                                       "0"};
  EXPECT_EQ(Properties(info), expected);

  const std::filesystem::path self(
      QFile::encodeName(QCoreApplication::applicationFilePath()).toStdString());
  const Bytes block = quelbrin::ReadFileVersionInfo(self);
  ASSERT_FALSE(block.empty());
  Bytes value;
  // The path of a single backslash asks for the fixed block at the root of the record.
  ASSERT_TRUE(quelbrin::VerQueryValue(block, "\\", value));
  quelbrin::FixedFileInfo fixed;
  // Asserted before the copy, because memcpy reads sizeof fixed bytes from value whatever its
  // size.
  ASSERT_EQ(value.size(), sizeof fixed);
  std::memcpy(&fixed, value.data(), sizeof fixed);
  // Each 32-bit number packs two version parts, the first in the high word: 2.0 is 0x00020000 and
  // 4.0 is 0x00040000.
  EXPECT_EQ(fixed.fileVersionMS, 0x00020000u);
  EXPECT_EQ(fixed.fileVersionLS, 0x00040000u);
  EXPECT_EQ(fixed.productVersionMS, 0x00020000u);
  EXPECT_EQ(fixed.productVersionLS, 0x00040000u);
  EXPECT_EQ(fixed.fileOS, 4u);
  EXPECT_EQ(fixed.fileType, 1u);
  ASSERT_TRUE(quelbrin::VerQueryValue(block, "\\VarFileInfo\\Translation", value));
  // Two little-endian 16-bit words, the language 0x0411 and the code page 0x03A4, which is 932.
  EXPECT_EQ(value, Bytes("\x11\x04\xA4\x03", 4));
}

quelbrin::VersionRecord Record(std::vector<quelbrin::VersionString> strings) {
  quelbrin::VersionRecord record;
  record.fileVersion = record.productVersion = {1, 2, 3, 4};
  // The table's key is the translation below in hex digits, 0x0409 and 0x04E4 giving "040904E4". A
  // lookup by translation finds the strings only while the two agree.
  record.stringTables = {{"040904E4", std::move(strings)}};
  record.translations = {{0x0409, 0x04E4}};
  return record;
}

class GetInfo : public ::testing::Test {
 protected:
  QString Write(const Bytes& contents) {
    // A new name for each call, so the files of one test exist side by side until the temporary
    // directory goes.
    const QString path = dir_.filePath(QStringLiteral("file%1").arg(++count_));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(contents.data(), static_cast<qint64>(contents.size()));
    return path;
  }

  // Starts from the running program's record, so that nothing of it may survive GetInfo.
  TCEVersionInfo info_{nullptr};

 private:
  QTemporaryDir dir_;
  int count_ = 0;
};

TEST_F(GetInfo, NoRecordGivesInfoNotAvailableEverywhere) {
  quelbrin::VersionRecord noTranslation = Record({{"FileVersion", u"1.2.3.4"}});
  // The strings are still in the record, but without a translation nothing names the table to read
  // them from.
  noTranslation.translations.clear();
  const struct {
    const char* name;
    QString file;
  } cases[] = {
      {"plain file", Write("no record here")},
      {"missing file", QStringLiteral("/nonexistent/quelbrin")},
      {"no translation table", Write("head" + quelbrin::WriteVersionRecord(noTranslation))},
  };
  for (const auto& c : cases) {
    info_.GetInfo(c.file);
    EXPECT_EQ(Properties(info_), std::vector<Bytes>(14, kInfoNotAvailable)) << c.name;
  }
}

TEST_F(GetInfo, TableNamedByTheFirstTranslation) {
  quelbrin::VersionRecord record = Record({{"CompanyName", u"Maker"},
                                           {"FileVersion", u"1.2.3.4"},
                                           {"LegalTrademarks", u"TM"},
                                           {"OriginalFilename", u"demo.exe"},
                                           {"Comments", u"日本"}});
  // A second table with its own translation; had it been picked, FileVersion would read 9.9.9.9.
  record.stringTables.push_back({"041103A4", {{"FileVersion", u"9.9.9.9"}}});
  record.translations.push_back({0x0411, 0x03A4});
  // The bytes after the record must make no difference to what is read.
  info_.GetInfo(Write(quelbrin::WriteVersionRecord(record) + "tail"));

  // ProductName lies between keys the record has: it is empty, not an earlier key's text.
  const std::vector<Bytes> expected = {"Maker", "", "1.2.3.4",          "",  "",  "TM", "demo.exe",
                                       "",      "", "\x93\xFA\x96\x7B", "1", "2", "3",  "4"};
  EXPECT_EQ(Properties(info_), expected);
}

TEST_F(GetInfo, FileVersionWithoutSeparators) {
  info_.GetInfo(Write(
      quelbrin::WriteVersionRecord(Record({{"FileVersion", u"7"}, {"ProductName", u"Demo"}}))));
  EXPECT_EQ(info_.FileVersion, "7");
  EXPECT_EQ(info_.ProductName, "Demo");
  // The version text itself is kept, but "7" has no separator to cut at, so its parts are not
  // available.
  for (const Bytes& part : {info_.MajorVersion, info_.MinorVersion, info_.Release, info_.Build}) {
    EXPECT_EQ(part, kInfoNotAvailable);
  }
}

}  // namespace
