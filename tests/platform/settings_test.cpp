/*
 * Checks how window geometry, fonts and options go to and from an INI file, and how a stored size
 * and position are fitted to a screen. The fixture gives each test a fresh folder and the path of
 * an INI file that does not exist yet. Tests then either write raw text and read it over the
 * window's defaults, or call the writers and compare the exact bytes. Tables of values drive the
 * parameterized suites, one row a test. Within a test the order of calls matters, since later
 * expectations build on the bytes that earlier writes left.
 */
#include "platform/settings.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <future>
#include <optional>
#include <string>

#include "platform/file_errors.h"
#include "platform/ini_file.h"
#include "tests/common/test_files.h"
#include "tests/common/unprivileged.h"

namespace quelbrin {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using test::ReadFile;
using test::WriteFile;

const Bytes kGothic = "\x82\x6c\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4e";  // ＭＳ ゴシック

// The main window's own defaults: what it has before the file is read.
WindowSettings WindowDefaults() {
  WindowSettings defaults;
  defaults.form.height = 353;
  defaults.form.width = 415;
  defaults.form.splitter = 125;
  // The two editors get different faces and sizes, so a reader that gave both the same default
  // would be caught.
  defaults.inputFont = {kGothic, 10};
  defaults.outputFont = {"Output face", 11};
  return defaults;
}

class SettingsTest : public testing::Test {
 protected:
  // Keys that the content lacks come back as WindowDefaults() has them, so a test need give only
  // the lines it is about.
  WindowSettings ReadWindow(ByteView content) {
    WriteFile(path_, content);
    return ReadWindowSettings(path_, WindowDefaults());
  }

  // Must stay declared before path_, which is built from it: members are initialized in the order
  // of their declaration.
  test::TempFolder folder_;
  std::string path_ = folder_ / "quelbrin.ini";
};

TEST_F(SettingsTest, WindowReadsEveryKeyWithItsOwnDefaults) {
  const WindowSettings none = ReadWindowSettings(path_, WindowDefaults());
  // A position has no default. An empty optional tells one that was never stored from a stored
  // zero.
  EXPECT_FALSE(none.form.top) << "no file: the window system places the window";
  EXPECT_FALSE(none.form.left);
  EXPECT_EQ(none.form.height, 353);
  EXPECT_EQ(none.form.width, 415);
  EXPECT_EQ(none.form.splitter, 125);
  EXPECT_EQ(none.inputFont.name, kGothic);
  EXPECT_EQ(none.inputFont.size, 10);
  EXPECT_EQ(none.outputFont.name, "Output face") << "each editor keeps its own default";
  EXPECT_EQ(none.outputFont.size, 11);
  EXPECT_TRUE(none.options.linefeed);
  EXPECT_TRUE(none.options.urlHighlight);
  EXPECT_TRUE(none.options.codePriority);
  EXPECT_FALSE(none.options.linkChecker);
  EXPECT_FALSE(fs::exists(path_)) << "reading creates nothing";

  // Every value here differs from its default, so a key that was ignored would show. A negative
  // Left is legal and comes back as written.
  const WindowSettings all = ReadWindow(
      "[Form]\r\nTop=40\r\nLeft=-30\r\nHeight=420\r\nWidth=500\r\nSplitter=150\r\n"
      "[Font]\r\nName=IPAGothic\r\nSize=14\r\n"
      "[Options]\r\nLinefeed=0\r\nURLhighlight=0\r\nCodePriority=0\r\nLinkChecker=1\r\n");
  EXPECT_EQ(all.form.top, 40);
  EXPECT_EQ(all.form.left, -30);
  EXPECT_EQ(all.form.height, 420);
  EXPECT_EQ(all.form.width, 500);
  EXPECT_EQ(all.form.splitter, 150);
  // The single [Font] section sets both editors, although their defaults differ.
  for (const FontSettings& font : {all.inputFont, all.outputFont}) {
    EXPECT_EQ(font.name, "IPAGothic");
    EXPECT_EQ(font.size, 14);
  }
  EXPECT_FALSE(all.options.linefeed);
  EXPECT_FALSE(all.options.urlHighlight);
  EXPECT_FALSE(all.options.codePriority);
  EXPECT_TRUE(all.options.linkChecker);
}

// One [Form] body and what it must read as. Keys that the body leaves out are expected at the
// values of WindowDefaults().
struct FormCase {
  const char* form;
  // Empty when the key is missing or its text is no number.
  std::optional<std::int32_t> top, left;
  std::int32_t height, width, splitter;
};

// GoogleTest finds this overload by the argument's type and prints the row's text instead of the
// raw bytes of the struct.
void PrintTo(const FormCase& c, std::ostream* os) { *os << c.form; }

// Positions are clamped to -32768..32767, so 2147483647 reads as 32767. Hexadecimal is taken as a
// signed 32-bit number: $FFFFFFFF is -1 and is not clamped to the upper bound, while 0x7FFFFFFF
// is.
const FormCase kFormValues[] = {
    {"Top=2147483647\r\nLeft=-2147483648", 32767, -32768, 353, 415, 125},
    {"Top=-32768\r\nLeft=32767", -32768, 32767, 353, 415, 125},
    {"Top=$FFFFFFFF\r\nLeft=0x7FFFFFFF", -1, 32767, 353, 415, 125},
    {"Top=x\r\nLeft=", std::nullopt, std::nullopt, 353, 415, 125},
    {"Left=5", std::nullopt, 5, 353, 415, 125},
    // Sizes are bounded by the desktop when applied, not here.
    {"Height=2147483647\r\nWidth=-2147483648", std::nullopt, std::nullopt, INT32_MAX, INT32_MIN,
     125},
    // The pane's height is taken as read, within 0..32767 only.
    {"Splitter=5", std::nullopt, std::nullopt, 353, 415, 5},
    {"Splitter=5000", std::nullopt, std::nullopt, 353, 415, 5000},
    {"Splitter=-1", std::nullopt, std::nullopt, 353, 415, 0},
    {"Splitter=2147483647", std::nullopt, std::nullopt, 353, 415, 32767},
};

class FormValues : public SettingsTest, public ::testing::WithParamInterface<FormCase> {};

TEST_P(FormValues, AreBoundedToWhatTheWindowSystemHolds) {
  const FormCase& c = GetParam();
  // The s suffix makes the first literal a std::string; a literal and a char pointer could not be
  // added.
  const FormSettings form = ReadWindow("[Form]\r\n"s + c.form + "\r\n").form;
  EXPECT_EQ(form.top, c.top) << c.form;
  EXPECT_EQ(form.left, c.left) << c.form;
  EXPECT_EQ(form.height, c.height) << c.form;
  EXPECT_EQ(form.width, c.width) << c.form;
  EXPECT_EQ(form.splitter, c.splitter) << c.form;
}

INSTANTIATE_TEST_SUITE_P(SettingsTest, FormValues, ::testing::ValuesIn(kFormValues));

struct SizeCase {
  std::int32_t width, height, fittedWidth, fittedHeight;
};

void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.width << "x" << c.height; }

// Each side is bounded by itself to 0..desktop: 1921 x 1081 becomes 1920 x 1080, and -5 becomes 0.
// The INT32 extremes can really arrive here, as reading a size from the file does not bound it.
const SizeCase kSizes[] = {
    {415, 353, 415, 353},     {1920, 1080, 1920, 1080},
    {1921, 1081, 1920, 1080}, {INT32_MAX, INT32_MAX, 1920, 1080},
    {-5, INT32_MIN, 0, 0},
};

class SizeOnTheDesktop : public ::testing::TestWithParam<SizeCase> {};

TEST_P(SizeOnTheDesktop, IsBoundedToTheDesktop) {
  const SizeCase& c = GetParam();
  FormSettings form;
  form.top = INT32_MAX;  // positions are not the desktop's business
  form.width = c.width;
  form.height = c.height;
  form.splitter = 77;
  const FormSettings fitted = FitToDesktop(form, 1920, 1080);
  EXPECT_EQ(fitted.width, c.fittedWidth) << c.width;
  EXPECT_EQ(fitted.height, c.fittedHeight) << c.height;
  EXPECT_EQ(fitted.top, INT32_MAX);
  EXPECT_EQ(fitted.splitter, 77);
}

INSTANTIATE_TEST_SUITE_P(FitToDesktop, SizeOnTheDesktop, ::testing::ValuesIn(kSizes));

// A stored rectangle and where it must be placed. A position that is not given stays empty.
struct PlacementCase {
  const char* what;
  std::optional<std::int32_t> left, top;
  std::int32_t width, height;
  std::optional<std::int32_t> placedLeft, placedTop;
};

void PrintTo(const PlacementCase& c, std::ostream* os) { *os << c.what; }

// On a screen of 1280 x 1024 to the right of another one of 1920 pixels.
const PlacementCase kPlacements[] = {
    {"inside", 2000, 100, 400, 300, 2000, 100},
    {"not given", std::nullopt, std::nullopt, 400, 300, std::nullopt, std::nullopt},
    {"far left", INT32_MIN, 100, 400, 300, 1920 + 48 - 400, 100},
    {"far right", INT32_MAX, 100, 400, 300, 1920 + 1280 - 48, 100},
    {"far up", 2000, INT32_MIN, 400, 300, 2000, 0},
    {"far down", 2000, INT32_MAX, 400, 300, 2000, 1024 - 48},
    {"partly left, enough shown", 1920 - 300, 100, 400, 300, 1920 - 300, 100},
    {"top just above", 2000, -1, 400, 300, 2000, 0},
    {"narrow window shows whole", INT32_MIN, INT32_MAX, 20, 10, 1920, 1024 - 10},
    {"no size at all", INT32_MIN, INT32_MIN, 0, 0, 1920, 0},
    {"larger than the screen", INT32_MAX, 0, INT32_MAX, INT32_MAX, 1920 + 1280 - 48, 0},
};

// Across, 48 pixels of the window stay on the screen, or all of it when it is narrower; its top
// never lies above the screen. At a width of 400, a Left far to the left becomes 1920 + 48 - 400 =
// 1568, and one far to the right 1920 + 1280 - 48 = 3152. A window of 20 x 10 stays whole, at 1920
// and 1024 - 10 = 1014 at the lowest.
class Placement : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(Placement, ShowsPartOfTheWindowOnTheScreen) {
  const PlacementCase& c = GetParam();
  FormSettings form;
  form.left = c.left;
  form.top = c.top;
  form.width = c.width;
  form.height = c.height;
  form.splitter = 77;
  // The screen's left edge is 1920 and not 0, which catches arithmetic that forgets the screen's
  // own origin.
  const FormSettings placed = PlaceOnScreen(form, {1920, 0, 1280, 1024});
  EXPECT_EQ(placed.left, c.placedLeft);
  EXPECT_EQ(placed.top, c.placedTop);
  EXPECT_EQ(placed.width, c.width) << "sizes are FitToDesktop's";
  EXPECT_EQ(placed.height, c.height);
  EXPECT_EQ(placed.splitter, 77);
}

INSTANTIATE_TEST_SUITE_P(PlaceOnScreen, Placement, ::testing::ValuesIn(kPlacements));

TEST_F(SettingsTest, UnreadableFileRaisesBeforeAnythingIsRead) {
  // This file can be opened, but a read at offset 0 fails because nothing is mapped there, for
  // root too. A failed read must raise and not pass for a missing file, which gives the defaults.
  fs::create_symlink("/proc/self/mem", path_);
  EXPECT_THROW(ReadWindowSettings(path_, WindowDefaults()), EFOpenError);
  EXPECT_THROW(ReadFontAndOptions(path_, {}), EFOpenError);
}

// A FIFO without a writer in the file's place: an open that waits for a writer would
// hold the program at start-up for good. It is not read: the defaults apply.
TEST_F(SettingsTest, FifoInPlaceOfTheFileIsReadWithoutWaitingForAWriter) {
  ASSERT_EQ(::mkfifo(path_.c_str(), 0600), 0);
  // Runs on another thread so that the wait can be timed. The future's destructor blocks until the
  // call returns, so a stuck open has to be freed below before the test can end.
  auto read = std::async(std::launch::async,
                         [this] { return ReadWindowSettings(path_, WindowDefaults()); });
  const bool returned = read.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  if (!returned) {
    // Lets the waiting open go, so that the test ends with a failure rather than hangs.
    const int writer = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    // With the last writer closed, a read that follows the freed open gets the end of the file and
    // does not wait either.
    if (writer >= 0) ::close(writer);
  }
  ASSERT_TRUE(returned) << "the open waited for a writer";
  const WindowSettings got = read.get();
  EXPECT_EQ(got.form.width, 415);
  EXPECT_EQ(got.inputFont.name, kGothic);
}

TEST_F(SettingsTest, WritersSetTheirKeysInOrderAndReadBack) {
  FormSettings form;
  form.top = -20;
  form.left = 10;
  form.height = 400;
  form.width = 480;
  // Far higher than the window's 400, and still to be stored as given: the writer does not fit the
  // pane to the window.
  form.splitter = 5000;
  WriteFormSettings(path_, form);
  // Comparing bytes pins the order of the keys and the CRLF line ends, which a read through the
  // parser would not show.
  EXPECT_EQ(ReadFile(path_),
            "[Form]\r\nTop=-20\r\nLeft=10\r\nHeight=400\r\nWidth=480\r\nSplitter=5000\r\n");

  FontAndOptions chosen;
  chosen.font = {kGothic, 12};
  chosen.options = {false, true, false, true, false};
  WriteFontAndOptions(path_, chosen);
  // The [Form] lines must survive the second writer unchanged. SaveUTF8 has no line here, since
  // WriteSaveUtf8 stores it on its own.
  EXPECT_EQ(ReadFile(path_),
            "[Form]\r\nTop=-20\r\nLeft=10\r\nHeight=400\r\nWidth=480\r\nSplitter=5000\r\n"
            "[Font]\r\nName=" +
                kGothic +
                "\r\nSize=12\r\n"
                "[Options]\r\nLinefeed=0\r\nURLhighlight=1\r\nCodePriority=0\r\nLinkChecker=1\r\n");

  const WindowSettings window = ReadWindowSettings(path_, WindowDefaults());
  EXPECT_EQ(window.form.top, -20);
  EXPECT_EQ(window.form.splitter, 5000) << "an untouched pane height comes back as written";
  EXPECT_EQ(window.outputFont.name, kGothic);
  // The defaults passed in, face x at size 9, differ from the stored ones, so 12 can only come
  // from the file.
  const FontAndOptions dialog = ReadFontAndOptions(path_, {{"x", 9}, {}});
  EXPECT_EQ(dialog.font.name, kGothic);
  EXPECT_EQ(dialog.font.size, 12);
  EXPECT_FALSE(dialog.options.linefeed);
  EXPECT_TRUE(dialog.options.urlHighlight);
  EXPECT_FALSE(dialog.options.codePriority);
  EXPECT_TRUE(dialog.options.linkChecker);
  EXPECT_FALSE(dialog.options.saveUtf8) << "not the dialog's key";
}

// Each field differs from WindowDefaults() and from the Top=7 of FileOfSize(), so a partial write
// can be told from none.
FormSettings SomeForm() {
  FormSettings form;
  form.top = 1;
  form.left = 2;
  form.height = 300;
  form.width = 400;
  form.splitter = 100;
  return form;
}

// A file the reader still takes, padded by a comment to `size` bytes.
Bytes FileOfSize(std::size_t size) {
  Bytes text = "[Form]\r\nTop=7\r\n;";
  // The text so far is 16 bytes and the closing CRLF takes 2, so size must be at least 18; below
  // that the unsigned subtraction would wrap to a huge count.
  text += Bytes(size - text.size() - 2, 'x');
  return text + "\r\n";
}

// What the window's close writes when the file is near the reader's limit: everything or
// nothing, so that the next start still reads the file.
struct LimitCase {
  const char* what;
  std::size_t size;
  bool written;
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.what; }

// The five keys add 45 bytes to a file that holds Top=7.
const LimitCase kLimits[] = {
    {"room to spare", kMaxIniFileSize - 100, true},
    {"ends exactly at the limit", kMaxIniFileSize - 45, true},
    {"one byte past it", kMaxIniFileSize - 44, false},
    {"at the limit already", kMaxIniFileSize, false},
};

class NearTheSizeLimit : public SettingsTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(NearTheSizeLimit, WritesAllKeysOrNoneAndTheReaderStillTakesTheFile) {
  const LimitCase& c = GetParam();
  const Bytes before = FileOfSize(c.size);
  WriteFile(path_, before);
  if (c.written) {
    WriteFormSettings(path_, SomeForm());
    // Top=1 replaces Top=7 at the same length. Left=2, Height=300, Width=400 and Splitter=100 add
    // 8 + 12 + 11 + 14 = 45 bytes with their line ends.
    EXPECT_EQ(ReadFile(path_).size(), c.size + 45);
  } else {
    try {
      WriteFormSettings(path_, SomeForm());
      ADD_FAILURE() << "written";
    } catch (const EIniFileException& e) {
      EXPECT_NE(e.Message().find("1 MiB"), Bytes::npos) << e.Message();
    }
    // Not even Top may have changed, although its new value needs no more room.
    EXPECT_EQ(ReadFile(path_), before);
  }
  // Width tells the two outcomes apart: 400 comes from SomeForm(), 415 is the default because the
  // old file has no Width.
  EXPECT_EQ(ReadWindowSettings(path_, WindowDefaults()).form.width, c.written ? 400 : 415);
}

INSTANTIATE_TEST_SUITE_P(SettingsTest, NearTheSizeLimit, ::testing::ValuesIn(kLimits));

TEST_F(SettingsTest, LockHeldByAnotherWriterGivesUpWritingNothingAndNamesTheKeys) {
  WriteFile(path_, "[Form]\r\nTop=7\r\n");
  // flock locks belong to an open file, so a second open in this process is another writer.
  const int other = ::open((path_ + ".lock").c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
  const auto start = std::chrono::steady_clock::now();
  try {
    WriteFormSettings(path_, SomeForm());
    ADD_FAILURE() << "written without the lock";
  } catch (const EIniFileException& e) {
    EXPECT_NE(e.Message().find("Form/Top, Form/Left, Form/Height, Form/Width, Form/Splitter"),
              Bytes::npos)
        << e.Message();
  }
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(ReadFile(path_), "[Form]\r\nTop=7\r\n");
  ::close(other);
  // Closing the descriptor released the lock. The lock file is still there, and its mere presence
  // must not stop a writer.
  WriteFormSettings(path_, SomeForm());
  EXPECT_EQ(ReadWindowSettings(path_, WindowDefaults()).form.width, 400);
  // The wait is only reported, not checked, so a slow machine cannot fail the test.
  RecordProperty(
      "waited_ms",
      static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(waited).count()));
}

TEST_F(SettingsTest, LockFileIsTheUsersAlone) {
  WriteSaveUtf8(path_, true);
  struct stat info {};
  ASSERT_EQ(::stat((path_ + ".lock").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600);
  // One that an earlier version made readable by everyone.
  ASSERT_EQ(::chmod((path_ + ".lock").c_str(), 0644), 0);
  // The mode passed to open counts only when the file is created, so the writer has to narrow an
  // existing lock file explicitly.
  WriteSaveUtf8(path_, false);
  ASSERT_EQ(::stat((path_ + ".lock").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600);
}

TEST_F(SettingsTest, SaveUtf8IsOffUntilStored) {
  EXPECT_FALSE(ReadSaveUtf8(path_));
  WriteSaveUtf8(path_, true);
  // The first write makes both the file and its section.
  EXPECT_EQ(ReadFile(path_), "[Options]\r\nSaveUTF8=1\r\n");
  EXPECT_TRUE(ReadSaveUtf8(path_));
  WriteSaveUtf8(path_, false);
  EXPECT_FALSE(ReadSaveUtf8(path_));
}

}  // namespace
}  // namespace quelbrin
