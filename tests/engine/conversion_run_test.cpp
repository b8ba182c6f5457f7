// The conversion run through a host that records every call, as a window would see them.
#include "engine/conversion_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "engine/errors.h"
#include "engine/line_split.h"
#include "engine/percent_decode.h"
#include "tests/common/example_run.h"
#include "tests/common/test_bytes.h"

namespace quelbrin {
namespace {

using test::Hex;
using test::Quoted;
using test::ToHex;

const std::string kStatus = std::string(StatusPrefix(Language::Japanese));

class RecordingHost : public ConvertHost {
 public:
  RecordingHost() { SetPreferredCode(true); }
  std::vector<Bytes> input;
  std::vector<Bytes> output;
  std::vector<std::size_t>
      origins;  // the input line each output line came from, as AppendOutput named it
  Bytes status = "untouched";
  std::vector<std::string> calls;   // every call that changes the host, in order, as a trace line
  std::function<void(int)> onPump;  // called with the number of the pump (0-based)
  int pumps = 0;
  int steps = 0;
  std::vector<std::size_t> failed;  // the lines LineFailed named, kept out of `calls`
  bool running = false;
  bool progress = false;

  std::size_t InputLineCount() override { return input.size(); }
  Bytes InputLine(std::size_t i) override { return i < input.size() ? input[i] : Bytes(); }
  void ClearOutput() override {
    output.clear(), origins.clear();
    calls.push_back("ClearOutput");
  }
  void AppendOutput(ByteView line, std::size_t inputIndex) override {
    output.emplace_back(line);
    origins.push_back(inputIndex);
    calls.push_back("AppendOutput " + Quoted(line));
  }
  void SetStatusText(ByteView text) override {
    status = text;
    calls.push_back("SetStatusText " + Quoted(text));
  }
  void SplitStatusPanels() override { calls.push_back("SplitStatusPanels"); }
  void BeginProgress(std::size_t maximum) override {
    progress = true;
    calls.push_back("BeginProgress " + std::to_string(maximum));
  }
  void StepProgress() override { ++steps, calls.push_back("StepProgress"); }
  void EndProgress() override { progress = false, calls.push_back("EndProgress"); }
  void PumpEvents() override {
    calls.push_back("PumpEvents");
    if (onPump) onPump(pumps);
    ++pumps;
  }
  void LineFailed(std::size_t index) override { failed.push_back(index); }
  void ShowError(ByteView text) override { calls.push_back("ShowError " + Quoted(text)); }
  void ShowWarning(ByteView text) override { calls.push_back("ShowWarning " + Quoted(text)); }
  void SetRunning(bool on) override {
    running = on;
    calls.push_back(on ? "SetRunning 1" : "SetRunning 0");
  }
};

class ConversionRun : public ::testing::Test {
 protected:
  RecordingHost host;
};

TEST_F(ConversionRun, MakesItsCallsInOrderForTheExample) {
  host.input = SplitLoadedLines(test::ExampleRunInput());
  RunConversion(host);
  std::string trace;
  for (const std::string& call : host.calls) trace += call + "\n";
  EXPECT_EQ(trace, test::ExampleRunTrace());
}

TEST_F(ConversionRun, EmptyInputWarnsAndLeavesOutputAlone) {
  for (const auto& input : {std::vector<Bytes>{}, std::vector<Bytes>{""}}) {
    RecordingHost h;
    h.input = input;
    h.output = {"kept"};
    RunConversion(h);
    const std::vector<std::string> expected = {
        "SetStatusText \"\"", "SplitStatusPanels",
        "ShowWarning " + Quoted(EmptyInputWarning(Language::Japanese)), "SetRunning 0"};
    EXPECT_EQ(h.calls, expected);
    EXPECT_EQ(h.output, std::vector<Bytes>{"kept"});
  }
}

TEST_F(ConversionRun, TwoEmptyLinesAreNotEmptyInput) {
  host.input = {"", ""};
  RunConversion(host);
  EXPECT_EQ(host.output, (std::vector<Bytes>{"", ""}));
  EXPECT_EQ(host.status, "");
  EXPECT_EQ(host.steps, 2);
}

struct DispatchCase {
  Bytes line;
  std::vector<Bytes> output;  // what the line appends
  Bytes status;               // status afterwards
};

void PrintTo(const DispatchCase& c, std::ostream* os) { *os << ToHex(c.line); }

const DispatchCase kDispatchCases[] = {
    {"abc", {"abc"}, kStatus + "ASCII"},
    {"%82%A0", {Hex("82 A0")}, kStatus + "Shift_JIS"},
    {"%A4%F3", {Hex("82 F1")}, kStatus + "EUC-JP"},
    {"%1B$B$%22%1B(B", {Hex("82 A0")}, kStatus + "ISO-2022-JP"},
    {"%1B$@$%22%1B(J", {Hex("82 A0")}, kStatus + "ISO-2022-JP"},
    {"%E3%81%82%E3%81%84", {Hex("82 A0 82 A2")}, kStatus + "UTF-8"},
    {"%EF%BB%BF%E3%81%82", {Hex("81 AC 82 A0")}, kStatus + "UTF-8"},
    {"%A4%A2", {Hex("82 A0")}, kStatus + "EUC-JP"},  // undecided, EUC-JP preferred
    {"%00abc", {}, ""},  // binary: nothing appended, status as the reset left it
    {"%FF%FEa", {}, ""},
    {"%FE%FFa", {}, ""},
    {"a%0D%0Ab", {"a\r\nb"}, kStatus + "ASCII"},  // one line, breaks and all
};

class DispatchesTheLinesClass : public ConversionRun,
                                public ::testing::WithParamInterface<DispatchCase> {};

TEST_P(DispatchesTheLinesClass, ToItsConversionAndName) {
  const DispatchCase& c = GetParam();
  RecordingHost h;
  h.input = {c.line};
  RunConversion(h);
  EXPECT_EQ(h.output, c.output) << c.line;
  EXPECT_EQ(h.status, c.status) << c.line;
}

INSTANTIATE_TEST_SUITE_P(ConversionRun, DispatchesTheLinesClass,
                         ::testing::ValuesIn(kDispatchCases));

TEST_F(ConversionRun, StatusKeepsLastLineThatProducedOutput) {
  host.input = {"abc", "%00x", "%FF%FE"};
  RunConversion(host);
  EXPECT_EQ(host.output, std::vector<Bytes>{"abc"});
  EXPECT_EQ(host.status, kStatus + "ASCII");
  EXPECT_EQ(host.steps, 3);
}

TEST_F(ConversionRun, UndecidedLinesFollowPreferredCode) {
  const Bytes euc = "%A4%A2";
  host.SetPreferredCode(false);
  host.input = {euc};
  RunConversion(host);
  EXPECT_EQ(host.output, std::vector<Bytes>{Hex("A4 A2")});
  EXPECT_EQ(host.status, kStatus + "Shift_JIS");

  host.PreferredCode.clear();  // never set: unchanged, and no name after the prefix
  RunConversion(host);
  EXPECT_EQ(host.output, std::vector<Bytes>{Hex("A4 A2")});
  EXPECT_EQ(host.status, kStatus);

  host.PreferredCode = "euc-jp";  // the comparison is byte for byte
  RunConversion(host);
  EXPECT_EQ(host.output, std::vector<Bytes>{Hex("A4 A2")});
  EXPECT_EQ(host.status, kStatus + "euc-jp");
}

struct BackslashXCase {
  Bytes line;
  Bytes on;
  Bytes off;
};

void PrintTo(const BackslashXCase& c, std::ostream* os) { *os << ToHex(c.line); }

const BackslashXCase kBackslashXCases[] = {
    {"\\x41\\x42", "AB", "\\x41\\x42"},
    {"\\x\\x", "%", "\\x\\x"},
    {"\\X41", "\\X41", "\\X41"},
    {Hex("95 5C") + "x41", Hex("95 5C") + "x41", Hex("95 5C") + "x41"},  // 表 ends in 5C
    {Hex("95 5C 5C") + "x41", Hex("95 5C") + "A", Hex("95 5C 5C") + "x41"},
    {"\\\\x41", "\\A", "\\\\x41"},
};

class BackslashX : public ConversionRun, public ::testing::WithParamInterface<BackslashXCase> {};

TEST_P(BackslashX, BecomesPercentOnlyWhenSwitchedOn) {
  const BackslashXCase& c = GetParam();
  for (bool on : {true, false}) {
    RecordingHost h;
    h.ConvertBackslashX = on;
    h.input = {c.line};
    RunConversion(h);
    ASSERT_EQ(h.output.size(), 1u) << c.line;
    EXPECT_EQ(ToHex(h.output[0]), ToHex(on ? c.on : c.off)) << c.line << " on=" << on;
  }
}

INSTANTIATE_TEST_SUITE_P(ConversionRun, BackslashX, ::testing::ValuesIn(kBackslashXCases));

TEST_F(ConversionRun, InvalidEscapeShowsFramedMessageAndRunGoesOn) {
  host.input = {"%G1", "ok"};
  RunConversion(host);
  EXPECT_EQ(host.output, std::vector<Bytes>{"ok"});
  Bytes message;
  try {
    PercentDecode("%G1");
  } catch (const EConvertError& e) {
    message = e.Message();
  }
  ASSERT_FALSE(message.empty());
  const Bytes framed = Hex("97 E1 8A 4F 82 CC 94 AD 90 B6 82 C9 82 E6 82 E8 81 41 95 CF 8A B7 8F "
                           "88 97 9D 82 CD 92 86 "
                           "92 66 82 B3 82 EA 82 DC 82 B5 82 BD 81 42") +
                       "\r\n\r\n" + Hex("97 E1 8A 4F 94 AD 90 B6 97 9D 97 52 81 46") + "\r\n[ " +
                       message + " ]";
  EXPECT_EQ(host.calls[5], "ShowError " + Quoted(framed));
  EXPECT_EQ(host.steps, 2);
}

TEST_F(ConversionRun, CutShortEscapeEndsRunAndLeavesWindowIdle) {
  host.input = {"first", "bad%4", "never read"};
  EXPECT_THROW(RunConversion(host), EWebBrokerException);
  EXPECT_EQ(host.output, std::vector<Bytes>{"first"});
  EXPECT_FALSE(host.progress);
  EXPECT_FALSE(host.running);
  EXPECT_FALSE(host.StopRequested);
  const std::vector<std::string> tail(host.calls.end() - 2, host.calls.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"EndProgress", "SetRunning 0"}));
}

// The window finds the line of each error by these numbers: both kinds name the line read,
// not the count of lines converted so far.
TEST_F(ConversionRun, EachErrorNamesItsInputLine) {
  host.input = {"ok", "%G1", "", "%G2", "bad%4", "never read"};
  EXPECT_THROW(RunConversion(host), EWebBrokerException);
  EXPECT_EQ(host.failed, (std::vector<std::size_t>{1, 3, 4}));
}

// Lines that give no output (errors, binary, UTF-16) leave gaps: each output line still names
// the input line it was converted from, however the run ends.
struct OriginCase {
  const char* name;
  std::vector<Bytes> input;
  int stopAtPump;  // the pump during which Stop is pressed, or -1
  std::vector<Bytes> output;
  std::vector<std::size_t> origins;
};

class OriginNumbers : public ConversionRun, public ::testing::WithParamInterface<OriginCase> {};

TEST_P(OriginNumbers, NameTheInputLineOfEachOutputLine) {
  const OriginCase& c = GetParam();
  host.input = c.input;
  host.onPump = [this, &c](int pump) {
    if (pump == c.stopAtPump) host.StopRequested = true;
  };
  try {
    RunConversion(host);
  } catch (const EWebBrokerException&) {
  }
  EXPECT_EQ(host.output, c.output);
  EXPECT_EQ(host.origins, c.origins);
}

INSTANTIATE_TEST_SUITE_P(
    ConversionRun, OriginNumbers,
    ::testing::Values(
        OriginCase{"Plain", {"a", "", "%82%A0"}, -1, {"a", "", Hex("82 A0")}, {0, 1, 2}},
        OriginCase{"ErrorsLeaveGaps", {"%G1", "a", "%G2", "%G3", "b"}, -1, {"a", "b"}, {1, 4}},
        OriginCase{"BinaryAndUtf16LeaveGaps",
                   {"%00x", "a", "%FF%FEa", "%FE%FFa", "", "b"},
                   -1,
                   {"a", "", "b"},
                   {1, 4, 5}},
        OriginCase{"StopAfterAGap", {"%00x", "a", "%G1", "b", "c"}, 3, {"a", "b"}, {1, 3}},
        OriginCase{"CutShortEscapeEndsTheRun", {"%00x", "a", "bad%4", "c"}, -1, {"a"}, {1}}),
    [](const testing::TestParamInfo<OriginCase>& row) { return std::string(row.param.name); });

TEST_F(ConversionRun, StopEndsRunAfterCurrentLine) {
  host.input = {"a", "b", "c", "d"};
  host.onPump = [this](int pump) {
    if (pump == 1) host.StopRequested = true;  // pressed while line 1 was being processed
  };
  RunConversion(host);
  EXPECT_EQ(host.output, (std::vector<Bytes>{"a", "b"}));
  EXPECT_EQ(host.steps, 1);
  EXPECT_FALSE(host.StopRequested);
  EXPECT_FALSE(host.running);
}

// The preference between EUC-JP and Shift_JIS, changed between two lines, names and converts
// every undecided line after the change.
TEST_F(ConversionRun, UndecidedLinesAfterAPreferenceChangeFollowTheNewOne) {
  host.input = {"%A4%A2", "%A4%A2", "%A4%A2"};
  std::vector<Bytes> statuses;
  host.onPump = [&](int pump) {
    statuses.push_back(host.status);
    if (pump == 0) host.SetPreferredCode(false);
  };
  RunConversion(host);
  EXPECT_EQ(host.output, (std::vector<Bytes>{"\x82\xa0", "\xa4\xa2", "\xa4\xa2"}));
  EXPECT_EQ(statuses,
            (std::vector<Bytes>{kStatus + "EUC-JP", kStatus + "Shift_JIS", kStatus + "Shift_JIS"}));
}

TEST_F(ConversionRun, SeesInputAndOptionChangesMadeBetweenLines) {
  host.input = {"\\x41", "\\x42", "c", "d"};
  host.onPump = [&](int pump) {
    if (pump == 0) {
      host.ConvertBackslashX = true;  // options confirmed during the run
      host.input.resize(3);           // input edited under the run
      host.input[2] = "changed";
    }
    if (pump == 1) host.input.clear();  // and cleared
  };
  RunConversion(host);
  // n was read once: lines past the new end read as empty and give empty lines.
  EXPECT_EQ(host.output, (std::vector<Bytes>{"\\x41", "B", "", ""}));
  EXPECT_EQ(host.steps, 4);
}

// The status text, the warning and the error boxes are in the language the host asks for.
TEST_F(ConversionRun, SpeaksItsHostsLanguage) {
  host.RunLanguage = Language::English;
  host.input = {"abc", "%G1"};
  RunConversion(host);
  EXPECT_EQ(host.status, "Encoding: ASCII");
  EXPECT_EQ(host.calls.back(), "SetRunning 0");
  EXPECT_NE(std::find(host.calls.begin(), host.calls.end(),
                      "ShowError " + Quoted(Bytes("The conversion was stopped by an error.\r\n\r\n"
                                                  "Reason:\r\n[ Character not allowed in "
                                                  "percent-encoded text (%G1) at position 1 ]"))),
            host.calls.end());

  RecordingHost empty;
  empty.RunLanguage = Language::English;
  RunConversion(empty);
  EXPECT_EQ(empty.calls[2], "ShowWarning " + Quoted(Bytes("The input is empty.")));
}

// Each host carries its own switches and Stop: a run nested in another's (as two windows, or a
// command's files, could run side by side) neither reads nor resets the other's.
TEST_F(ConversionRun, EachHostSteersOnlyItsOwnRun) {
  host.input = {"%A4%A2", "\\x41", "%A4%A2", "c"};
  host.ConvertBackslashX = true;
  RecordingHost other;
  other.input = {"%A4%A2", "\\x41"};
  other.SetPreferredCode(false);
  // Stop is pressed for this host at every line of the other run (which goes on to its end)
  // and taken back once that run is over; this one goes on too.
  host.onPump = [&](int pump) {
    if (pump != 1) return;
    RunConversion(other);
    host.StopRequested = false;
  };
  other.onPump = [&](int) { host.StopRequested = true; };
  RunConversion(host);
  EXPECT_EQ(other.output, (std::vector<Bytes>{"\xa4\xa2", "\\x41"}));
  EXPECT_EQ(other.status, kStatus + "ASCII");
  EXPECT_EQ(host.output, (std::vector<Bytes>{"\x82\xa0", "A", "\x82\xa0", "c"}));
  EXPECT_EQ(host.status, kStatus + "ASCII");
}

}  // namespace
}  // namespace quelbrin
