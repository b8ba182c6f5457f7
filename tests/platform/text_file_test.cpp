// Open's and Save As's file access without a window: what is refused without waiting, the
// size limit, and what a save keeps of the file it replaces.
#include "platform/text_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/cp932.h"
#include "platform/file_errors.h"
#include "platform/language.h"
#include "platform/posix_file.h"
#include "platform/system_error.h"
#include "tests/common/child_process.h"
#include "tests/common/test_files.h"

namespace {

using quelbrin::Bytes;
using quelbrin::test::ReadFile;
using quelbrin::test::WriteFile;
namespace fs = std::filesystem;

// Gives each test an empty folder of its own and removes it with its contents, so that a test can
// check everything a save leaves behind.
class TextFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the name it chose over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/quelbrin-text-file-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  std::string dir_;
};

// Messages are raised as CP932 bytes, while the texts expected in these tests are UTF-8.
std::string Utf8(const Bytes& cp932Bytes) { return quelbrin::cp932::ToUtf8(cp932Bytes); }

// The message of the EFOpenError or EFCreateError that `f` raises, in UTF-8.
template <typename Error, typename F>
std::string MessageOf(F f) {
  // Only Error is caught. An exception of another type passes through and fails the test by
  // itself, and a call that raises nothing is reported here and gives an empty message.
  try {
    f();
  } catch (const Error& e) {
    return Utf8(e.Message());
  }
  ADD_FAILURE() << "no error raised";
  return {};
}

// Takes the text from SystemErrorText itself, so the messages expected below fit whether or not
// the machine has Japanese texts. The next test pins the wording.
std::string Reason(int error) { return Utf8(quelbrin::SystemErrorText(error)); }

TEST(SystemErrorText, JapaneseWhereTheSystemHasItWhateverTheProcessLocale) {
  std::setlocale(LC_ALL, "C");
  // Made only to learn whether the locale exists. The catalogue is looked for separately, because
  // the locale can be there without its translated messages.
  const locale_t japanese =
      ::newlocale(LC_MESSAGES_MASK | LC_CTYPE_MASK, "ja_JP.UTF-8", locale_t{});
  const bool catalogue = fs::exists("/usr/share/locale/ja/LC_MESSAGES/libc.mo");
  if (japanese != locale_t{}) ::freelocale(japanese);
  if (japanese == locale_t{} || !catalogue) {
    // The fallback is checked before the skip: without Japanese texts the reason is the English
    // one.
    EXPECT_EQ(Reason(ENOENT), "No such file or directory");
    GTEST_SKIP() << "no Japanese system messages here (scripts/dev installs them)";
  }
  EXPECT_EQ(Reason(ENOENT), "そのようなファイルやディレクトリはありません");
  EXPECT_EQ(Reason(ENOSPC), "デバイスに空き領域がありません");
}

TEST_F(TextFile, ReadsEveryByte) {
  Bytes data;
  // The factor 7 is odd, so each run of 256 steps yields all 256 byte values, NUL, CR and LF among
  // them. A byte that was treated specially would show.
  for (int i = 0; i < 70000; ++i)
    data.push_back(static_cast<char>(i * 7 & 0xFF));  // past the first buffer
  WriteFile(Path("all"), data);
  EXPECT_EQ(quelbrin::ReadTextFile(Path("all")), data);
  // An empty file is a valid text and must not raise.
  WriteFile(Path("empty"), "");
  EXPECT_EQ(quelbrin::ReadTextFile(Path("empty")), "");
}

// Each is refused at once, with the open-failure message and the reason.
TEST_F(TextFile, RefusesWhatIsNoRegularFileWithoutWaiting) {
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
  fs::create_directory(Path("folder"));
  const std::string notRegular = "通常のファイルではありません";
  const struct {
    std::string path;
    std::string reason;
  } cases[] = {
      {Path("fifo"), notRegular},  // no writer: an open that waits would never return
      {"/dev/zero", notRegular},   // endless
      {Path("folder"), Reason(EISDIR)},
      {Path("missing"), Reason(ENOENT)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const auto start = std::chrono::steady_clock::now();
    const std::string message =
        MessageOf<quelbrin::EFOpenError>([&] { quelbrin::ReadTextFile(c.path); });
    // Catches a refusal that comes late. An open that waits for good would not get this far and
    // would hang the test.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(message, "ファイル \"" + c.path + "\". " + c.reason + " は開けません");
  }
}

TEST_F(TextFile, RefusesFilesOverTheLimitAlsoWhenTheirSizeSaysLess) {
  WriteFile(Path("at"), Bytes(4096, 'a'));
  WriteFile(Path("over"), Bytes(4097, 'a'));
  // The limit itself is allowed: 4096 bytes are read and 4097 are refused.
  EXPECT_EQ(quelbrin::ReadTextFile(Path("at"), 4096).size(), 4096u);
  EXPECT_EQ(MessageOf<quelbrin::EFOpenError>([&] { quelbrin::ReadTextFile(Path("over"), 4096); }),
            "ファイル \"" + Path("over") +
                "\". ファイルが上限の 4096 バイト を超えています は開けません");
  // Files under /proc say they are empty and are not.
  EXPECT_FALSE(quelbrin::ReadTextFile("/proc/self/status").empty());
  // The stated size of 0 is below any limit, so the limit must also be held against the bytes that
  // are really read.
  EXPECT_THROW(quelbrin::ReadTextFile("/proc/self/status", 16), quelbrin::EFOpenError);
}

TEST_F(TextFile, NewFileGetsTheUsualMode) {
  // A new file's mode is 0666 less the mask, here 0666 & ~022 = 0644. The mask belongs to the
  // whole process, so it is fixed for the save and put back straight after.
  const mode_t mask = ::umask(022);
  EXPECT_EQ(quelbrin::WriteTextFile(Path("new"), "a\r\nb"), quelbrin::WriteMethod::kReplaced);
  ::umask(mask);
  EXPECT_EQ(ReadFile(Path("new")), "a\r\nb");
  struct stat info {};
  ASSERT_EQ(::stat(Path("new").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0644u);
  EXPECT_EQ(fs::directory_iterator(dir_)->path().filename(), "new")
      << "no temporary file left behind";
}

TEST_F(TextFile, ReplacingKeepsModeAndLinks) {
  WriteFile(Path("old"), "old text that is longer");
  // A replacement is a new file that takes over the old name, so the mode has to be carried over
  // on purpose. 0640 differs from the 0644 that a mask of 022 would give.
  ASSERT_EQ(::chmod(Path("old").c_str(), 0640), 0);
  struct stat before {};
  ASSERT_EQ(::stat(Path("old").c_str(), &before), 0);
  EXPECT_EQ(quelbrin::WriteTextFile(Path("old"), "new"), quelbrin::WriteMethod::kReplaced);
  struct stat after {};
  ASSERT_EQ(::stat(Path("old").c_str(), &after), 0);
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_EQ(ReadFile(Path("old")), "new");

  // A symbolic link stays a link; its target gets the text.
  fs::create_symlink("old", Path("link"));
  EXPECT_EQ(quelbrin::WriteTextFile(Path("link"), "through the link"),
            quelbrin::WriteMethod::kReplaced);
  // A rename onto the link's own name would have turned it into a plain file, so the writer has to
  // find the target first.
  EXPECT_TRUE(fs::is_symlink(Path("link")));
  EXPECT_EQ(ReadFile(Path("old")), "through the link");
}

// Replacing would move just one of the names to the new text and leave the other with the old
// file. Writing in place keeps both together, which the unchanged inode number and the link count
// of 2 confirm.
TEST_F(TextFile, HardLinkedFileIsWrittenInPlace) {
  WriteFile(Path("one"), "old text that is longer");
  fs::create_hard_link(Path("one"), Path("two"));
  struct stat before {};
  ASSERT_EQ(::stat(Path("one").c_str(), &before), 0);
  EXPECT_EQ(quelbrin::WriteTextFile(Path("one"), "new"), quelbrin::WriteMethod::kInPlace);
  EXPECT_EQ(ReadFile(Path("one")), "new");
  EXPECT_EQ(ReadFile(Path("two")), "new") << "the other name sees the new text";
  struct stat after {};
  ASSERT_EQ(::stat(Path("one").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_nlink, 2u);
}

TEST_F(TextFile, OwnerAndGroupAreKept) {
  WriteFile(Path("theirs"), "old");
  // A mask of 022 would strip the group's write bit from 0664, so this mode survives only if the
  // save sets it explicitly.
  ASSERT_EQ(::chmod(Path("theirs").c_str(), 0664), 0);
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  // The system takes any numbers here, with or without an account for them. Two different ones
  // show an owner and group that were mixed up.
  ASSERT_EQ(::chown(Path("theirs").c_str(), 12345, 23456), 0);
  EXPECT_EQ(quelbrin::WriteTextFile(Path("theirs"), "new"), quelbrin::WriteMethod::kReplaced);
  struct stat after {};
  ASSERT_EQ(::stat(Path("theirs").c_str(), &after), 0);
  EXPECT_EQ(after.st_uid, 12345u) << "saving as root does not take the file over";
  EXPECT_EQ(after.st_gid, 23456u);
  EXPECT_EQ(after.st_mode & 07777, 0664u);
  EXPECT_EQ(ReadFile(Path("theirs")), "new");
}

TEST_F(TextFile, FailedSaveGivesTheSystemsReasonAndKeepsTheOldFile) {
  WriteFile(Path("kept"), "old");
  // A write the system refuses part way (as on a full disk): files may grow to 1 KiB only.
  std::string message;
  {
    const quelbrin::test::FileSizeLimit limit(1024);
    ASSERT_TRUE(limit.Set());
    message = MessageOf<quelbrin::EFCreateError>(
        [&] { quelbrin::WriteTextFile(Path("kept"), Bytes(4096, 'x')); });
  }
  // Growing past the size limit fails with EFBIG, and that reason has to reach the message.
  EXPECT_EQ(message, "ファイル \"" + Path("kept") + "\". " + Reason(EFBIG) + " を作成できません");
  EXPECT_EQ(ReadFile(Path("kept")), "old");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1)
      << "temporary file removed";

  fs::create_directory(Path("folder"));
  EXPECT_EQ(
      MessageOf<quelbrin::EFCreateError>([&] { quelbrin::WriteTextFile(Path("folder"), "x"); }),
      "ファイル \"" + Path("folder") + "\". " + Reason(EISDIR) + " を作成できません");
  // A missing parent folder is not made by the save; the path is refused with ENOENT.
  EXPECT_EQ(
      MessageOf<quelbrin::EFCreateError>([&] { quelbrin::WriteTextFile(Path("none/x"), "x"); }),
      "ファイル \"" + Path("none/x") + "\". " + Reason(ENOENT) + " を作成できません");
}

// Everything in the test's folder, by name.
std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  // A folder's entries come in no particular order, so they are sorted to be compared with a fixed
  // list.
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(TextFile, FileWithoutWriteBitsIsRefused) {
  // Root's rights would let the file be written, and its folder would let it be replaced.
  for (const mode_t mode : {0444, 0400, 0555}) {
    SCOPED_TRACE(mode);
    WriteFile(Path("ro"), "old");
    ASSERT_EQ(::chmod(Path("ro").c_str(), mode), 0);
    // The rounds share one folder, so the link of the round before has to go first. In the first
    // round there is none, and fs::remove does not count that as an error.
    fs::remove(Path("link"));
    fs::create_symlink("ro", Path("link"));
    // Through the link it is the target's mode that counts, while the message names the path the
    // caller gave.
    for (const std::string& path : {Path("ro"), Path("link")}) {
      EXPECT_EQ(MessageOf<quelbrin::EFCreateError>([&] { quelbrin::WriteTextFile(path, "new"); }),
                "ファイル \"" + path + "\". 読み取り専用のファイルです を作成できません");
    }
    // The language is shared by the whole process, so it is set back to Japanese for the next
    // round and for later tests. The check in between is an EXPECT, which lets the reset run even
    // when it fails.
    quelbrin::SetMessageLanguage(quelbrin::Language::English);
    EXPECT_EQ(
        MessageOf<quelbrin::EFCreateError>([&] { quelbrin::WriteTextFile(Path("ro"), "new"); }),
        "Cannot create file \"" + Path("ro") + "\": The file is read-only");
    quelbrin::SetMessageLanguage(quelbrin::Language::Japanese);
    EXPECT_EQ(ReadFile(Path("ro")), "old");
    fs::remove(Path("ro"));
  }
}

struct LinkCase {
  const char* what;
  std::string link;    // what the link holds
  std::string target;  // under the folder: the file that gets the text
  // False for a dangling link, whose target first comes into being with the save.
  bool targetBefore;
};

void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.what; }

// The third row needs two steps: link leads to c-link.txt, and that to real/c.txt. A writer that
// followed only one would put a plain file in place of c-link.txt.
const LinkCase kLinks[] = {
    {"link to a file", "real/a.txt", "real/a.txt", true},
    {"dangling link", "real/b.txt", "real/b.txt", false},
    {"dangling link to a link", "c-link.txt", "real/c.txt", false},
};

class LinkedFile : public TextFile, public ::testing::WithParamInterface<LinkCase> {};

// The link stays a link; its target gets the text, and is made when it is missing.
TEST_P(LinkedFile, HasItsTargetWritten) {
  const LinkCase& c = GetParam();
  // Must be there even for the dangling links, as a save makes a missing file but no missing
  // folder.
  fs::create_directory(Path("real"));
  fs::create_symlink("real/c.txt", Path("c-link.txt"));
  if (c.targetBefore) WriteFile(Path(c.target), "old");
  fs::create_symlink(c.link, Path("link"));
  EXPECT_EQ(quelbrin::WriteTextFile(Path("link"), "through the link"),
            quelbrin::WriteMethod::kReplaced);
  EXPECT_TRUE(fs::is_symlink(Path("link")));
  EXPECT_EQ(ReadFile(Path(c.target)), "through the link");
}

INSTANTIATE_TEST_SUITE_P(TextFile, LinkedFile, ::testing::ValuesIn(kLinks));

TEST_F(TextFile, SaveKilledOnTheWayLeavesTheOldFileAndNothingElse) {
  WriteFile(Path("kept"), "old");
  ASSERT_TRUE(quelbrin::test::KilledWhileWriting(
      4096, [&] { quelbrin::WriteTextFile(Path("kept"), Bytes(65536, 'n')); }));
  EXPECT_EQ(ReadFile(Path("kept")), "old");
  // A killed process runs no destructors, so nothing could have cleaned up after it. The
  // unfinished text must therefore not have had a name in the folder yet.
  EXPECT_EQ(Names(dir_), std::vector<std::string>{"kept"});
}

TEST_F(TextFile, InPlaceSaveKilledOnTheWayLeavesTheFileCutShortNeverMixed) {
  // Old and new text differ in their byte and in their length, so old bytes behind the new ones
  // would be seen.
  const Bytes old(16384, 'o');
  const Bytes written(8192, 'n');
  WriteFile(Path("one"), old);
  fs::create_hard_link(Path("one"), Path("two"));
  ASSERT_TRUE(quelbrin::test::KilledWhileWriting(
      4096, [&] { quelbrin::WriteTextFile(Path("one"), written); }));
  const Bytes now = ReadFile(Path("one"));
  // The new text cut at any point passes, also at 0 bytes. New bytes followed by old ones, which
  // overwriting without cutting the file first would give, match neither side.
  EXPECT_TRUE(now == old || written.starts_with(now))
      << now.size() << " bytes, " << std::count(now.begin(), now.end(), 'o') << " of them old";
  EXPECT_EQ(Names(dir_), (std::vector<std::string>{"one", "two"}));
}

struct WriterCase {
  const char* name;
  std::function<void(const std::string& dir)> before;  // what is there before the save
  // The way the save must take. It depends on what is at the path, and the writer already knows it
  // before Begin.
  quelbrin::WriteMethod method;
};

const WriterCase kWriterCases[] = {
    {"a new file", [](const std::string&) {}, quelbrin::WriteMethod::kReplaced},
    {"a file replaced",
     [](const std::string& dir) { WriteFile(dir + "/out", "old text that is longer"); },
     quelbrin::WriteMethod::kReplaced},
    {"a hard-linked file, in place",
     [](const std::string& dir) {
       WriteFile(dir + "/out", "old text that is longer");
       fs::create_hard_link(dir + "/out", dir + "/other");
     },
     quelbrin::WriteMethod::kInPlace},
};

// Fed in pieces, the writer makes the file the one-shot save makes, by the same way.
TEST_F(TextFile, WriterInPiecesWritesWhatTheWholeTextWrites) {
  // The empty piece must change nothing, and the large one must come out whole between its short
  // neighbours.
  const Bytes pieces[] = {"first\r\n", "", Bytes(70000, 'x'), "\r\nlast"};
  Bytes whole;
  for (const Bytes& piece : pieces) whole += piece;
  for (const WriterCase& c : kWriterCases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an empty folder. It is made again under the same name, so Path() and
    // TearDown still fit.
    fs::remove_all(dir_);
    fs::create_directory(dir_);
    c.before(dir_);
    // Taken before the writer exists, so that a temporary file of its own cannot slip into the
    // expected names. For a new file the list is empty and the name to come is added.
    const std::vector<std::string> names = [&] {
      std::vector<std::string> found = Names(dir_);
      if (found.empty()) found.push_back("out");
      return found;
    }();
    quelbrin::TextFileWriter writer(Path("out"));
    EXPECT_EQ(writer.Method(), c.method);
    writer.Begin(whole.size());
    for (const Bytes& piece : pieces) writer.Write(piece);
    // Finish is what completes the save. A writer destroyed without it gives the save up, as the
    // next test shows.
    writer.Finish();
    EXPECT_EQ(ReadFile(Path("out")), whole);
    EXPECT_EQ(Names(dir_), names) << "nothing else left";
    if (c.method == quelbrin::WriteMethod::kInPlace) {
      EXPECT_EQ(ReadFile(Path("other")), whole) << "the other name sees the text";
    }
  }
}

// A save given up (cancelled, or failed part way): a new file or a replacement never reaches the
// path, and no temporary file stays; in place, the file is untouched until Begin.
TEST_F(TextFile, WriterGivenUpLeavesTheOldFileOrNoneAndNothingElse) {
  for (const WriterCase& c : kWriterCases) {
    for (const bool begun : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (begun ? ", after pieces" : ", before Begin"));
      fs::remove_all(dir_);
      fs::create_directory(dir_);
      c.before(dir_);
      const std::vector<std::string> names = Names(dir_);
      {
        // Leaving this block without Finish gives the save up.
        quelbrin::TextFileWriter writer(Path("out"));
        if (begun) {
          // 20000 bytes are announced and 10000 written, so the save stops half way.
          writer.Begin(20000);
          writer.Write(Bytes(10000, 'n'));
        }
      }
      EXPECT_EQ(Names(dir_), names);
      // The case of a new file: the comparison above has shown that nothing reached the path, so
      // there is nothing to read.
      if (names.empty()) continue;
      const Bytes now = ReadFile(Path("out"));
      // In place there is no old text to go back to once the writing has begun. The file must hold
      // exactly the 10000 bytes written, with neither old text nor padding up to the announced
      // 20000.
      if (c.method == quelbrin::WriteMethod::kInPlace && begun) {
        EXPECT_EQ(now, Bytes(10000, 'n')) << "cut short, never mixed";
      } else {
        EXPECT_EQ(now, "old text that is longer");
      }
    }
  }

  // A piece the system refuses (files may grow to 1 KiB only): the message of the one-shot
  // save, and the old file kept.
  WriteFile(Path("kept"), "old");
  // Lives outside the lambda, because the exception that ends the loop would take a local count
  // with it.
  int written = 0;
  std::string message;
  {
    const quelbrin::test::FileSizeLimit limit(1024);
    ASSERT_TRUE(limit.Set());
    message = MessageOf<quelbrin::EFCreateError>([&] {
      quelbrin::TextFileWriter writer(Path("kept"));
      // Two pieces of 512 fill the 1024 bytes allowed; the third raises before ++written, which
      // leaves 2. A writer that only collected the pieces would raise later and give a higher
      // count. Begin is not called here, so Write has to work without it for a replacement.
      for (; written < 4; ++written) writer.Write(Bytes(512, 'x'));
    });
  }
  EXPECT_EQ(written, 2) << "the third piece is refused";
  EXPECT_EQ(message, "ファイル \"" + Path("kept") + "\". " + Reason(EFBIG) + " を作成できません");
  EXPECT_EQ(ReadFile(Path("kept")), "old");
}

// What a writer killed between naming its file and the rename left behind, and the names
// that are the user's, not ours, or still a live writer's.
enum class Leftover { kFile, kLockedFile, kSymlink, kFolder };

// Something placed in the folder before a save, and whether the save must clear it away.
struct LeftoverCase {
  const char* name;
  Leftover kind;
  bool removed;
};

void PrintTo(const LeftoverCase& c, std::ostream* os) { *os << c.name; }

// Only an unlocked regular file with exactly our form of name goes: .quelbrin-, sixteen lower-case
// letters or digits, .tmp. The near misses each break one part of it: capitals, 15 characters, 17
// characters, no leading dot, another ending.
const LeftoverCase kLeftovers[] = {
    {".quelbrin-k3j9x0aak3j9x0aa.tmp", Leftover::kFile, true},         // however young
    {".quelbrin-k3j9x0abk3j9x0ab.tmp", Leftover::kLockedFile, false},  // a writer's, in use
    {".quelbrin-k3j9x0ack3j9x0ac.tmp", Leftover::kSymlink, false},
    {".quelbrin-k3j9x0adk3j9x0ad.tmp", Leftover::kFolder, false},
    {".quelbrin-K3J9X0AEK3J9X0AE.tmp", Leftover::kFile, false},  // not our name form
    {".quelbrin-k3j9x0afk3j9x0a.tmp", Leftover::kFile, false},
    {".quelbrin-k3j9x0agk3j9x0agg.tmp", Leftover::kFile, false},
    {"quelbrin-k3j9x0ahk3j9x0ah.tmp", Leftover::kFile, false},
    {".quelbrin-k3j9x0aik3j9x0ai.bak", Leftover::kFile, false},
    // Names that look like a temporary file beside the saved one are the user's own.
    {"out.txt.k3j9x0aa.tmp", Leftover::kFile, false},
    {"report.txt.draft001.tmp", Leftover::kFile, false},
    {"data.csv.20240101.tmp", Leftover::kFile, false},
    {"notes.txt.draft001.tmp", Leftover::kFile, false},
};

class Leftovers : public TextFile, public ::testing::WithParamInterface<LeftoverCase> {};

TEST_P(Leftovers, OnlyOursAndUnlockedAreRemovedBySavingBesideThem) {
  const LeftoverCase& c = GetParam();
  const std::string path = Path(c.name);
  // Keeps the lock's descriptor open until the test ends, past both saves. It stays empty for the
  // other kinds.
  std::optional<quelbrin::FileDescriptor> writer;
  switch (c.kind) {
    case Leftover::kFile:
      WriteFile(path, "half");
      break;
    case Leftover::kLockedFile:
      WriteFile(path, "half");
      writer.emplace(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
      // The lock belongs to this open file, so a save that opens the name again finds it taken,
      // although both are in one process.
      ASSERT_EQ(::flock(writer->get(), LOCK_EX | LOCK_NB), 0);
      break;
    case Leftover::kSymlink:
      WriteFile(Path("victim"), "x");
      fs::create_symlink("victim", path);
      break;
    case Leftover::kFolder:
      fs::create_directory(path);
      break;
  }
  // Old enough for any rule of age: a user's files are kept whatever their age.
  const timeval then = {std::time(nullptr) - 120, 0};
  const timeval times[] = {then, then};
  // lutimes sets the times of a symbolic link itself, where utimes would change the file it leads
  // to.
  ASSERT_EQ(::lutimes(path.c_str(), times), 0);
  // A new file and a replaced one: both clean up.
  quelbrin::WriteTextFile(Path("out.txt"), "text");
  quelbrin::WriteTextFile(Path("out.txt"), "again");
  EXPECT_EQ(ReadFile(Path("out.txt")), "again");
  // fs::exists follows a link and answers for its target, so the link itself is asked about first.
  EXPECT_EQ(fs::is_symlink(path) || fs::exists(path), !c.removed);
  // A file that stays must also keep its content; being there is not enough.
  if (c.kind == Leftover::kFile && !c.removed) {
    EXPECT_EQ(ReadFile(path), "half");
  }
}

INSTANTIATE_TEST_SUITE_P(TextFile, Leftovers, ::testing::ValuesIn(kLeftovers));

struct ChangeCase {
  const char* what;
  std::function<void(const std::string&)> change;  // between the first read and the rest
  bool changed;
};

void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.what; }

// Only the size is compared. A rewrite that keeps the 8192 bytes goes unnoticed, while 6000, 9000
// and 0 are reported.
const ChangeCase kChanges[] = {
    {"left alone", [](const std::string&) {}, false},
    {"rewritten at the same size", [](const std::string& p) { WriteFile(p, Bytes(8192, 'b')); },
     false},
    {"cut short", [](const std::string& p) { ::truncate(p.c_str(), 6000); }, true},
    {"grown", [](const std::string& p) { ::truncate(p.c_str(), 9000); }, true},
    {"emptied", [](const std::string& p) { ::truncate(p.c_str(), 0); }, true},
};

class ChangedWhileRead : public TextFile, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(ChangedWhileRead, IsNoticedByItsSize) {
  const ChangeCase& c = GetParam();
  WriteFile(Path("f"), Bytes(8192, 'a'));
  quelbrin::TextFileReader reader(Path("f"));
  // Half of the file's 8192 bytes, so the first read cannot reach the end and the change falls
  // between two reads.
  char buffer[4096];
  std::size_t total = reader.Read(buffer, sizeof buffer);
  c.change(Path("f"));
  while (const std::size_t n = reader.Read(buffer, sizeof buffer)) total += n;
  // Asked once Read has returned 0. An emptied file ends the loop just as a complete one does, so
  // the end of the data alone does not tell that the text is whole.
  EXPECT_EQ(reader.SizeChanged(), c.changed) << total << " bytes read";
}

INSTANTIATE_TEST_SUITE_P(TextFile, ChangedWhileRead, ::testing::ValuesIn(kChanges));

TEST(TextFileReader, FileThatSaysItIsEmptyHasNotChanged) {
  quelbrin::TextFileReader reader("/proc/self/status");
  char buffer[4096];
  std::size_t total = 0;
  while (const std::size_t n = reader.Read(buffer, sizeof buffer)) total += n;
  EXPECT_GT(total, 0u);
  // The file states a size of 0 and still yields bytes. A check of the bytes read against the
  // stated size would report a change here.
  EXPECT_FALSE(reader.SizeChanged());
}

}  // namespace
