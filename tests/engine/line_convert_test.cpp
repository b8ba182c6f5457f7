// The per-line core: each kind of result from a table of lines, and the conversion run
// on top of it, whose host calls must stay what they were when the run decoded, classified
// and converted each line itself (kept below as the reference, exceptions and all).
#include "engine/line_convert.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/conversion_run.h"
#include "engine/errors.h"
#include "engine/jconvex.h"
#include "engine/percent_decode.h"
#include "tests/common/test_bytes.h"

namespace quelbrin {
namespace {

using test::Hex;
using test::ToHex;

// The two ByteView members own nothing: fill them from a code name constant or a literal, as a
// temporary Bytes would be gone before the loop reads the row.
struct CoreCase {
  const char* name;
  Bytes line;
  bool backslashX;
  ByteView preferred;
  LineKind kind;
  ByteView codeName;
  Bytes output;
  // In the rows for bad escapes this is the place of the percent sign counted from one: 3 for
  // "ab%G1", 2 for "x%4". The other rows expect 0.
  std::size_t position;
};

TEST(LineConvert, GivesEachKindOfResultAsAValue) {
  // The preferred code matters only for undecided bytes. %A4%F3 is converted as EUC although
  // Shift_JIS is preferred, while %A4%A2 gives 82 A0 with kCodeEuc and stays A4 A2 with kCodeSjis
  // or with no preference, where the code name is empty too. In the last row the literal is split
  // after \0 because "\01" would be read as one octal escape.
  const CoreCase cases[] = {
      {"utf8", "q=%E3%81%82%E3%81%84", false, kCodeEuc, LineKind::Converted, kCodeUtf8,
       "q=" + Hex("82 A0 82 A2"), 0},
      {"ascii", "a+b", false, kCodeEuc, LineKind::Converted, kCodeAscii, "a b", 0},
      {"euc", "%A4%F3", false, kCodeSjis, LineKind::Converted, kCodeEuc, Hex("82 F1"), 0},
      {"jis", "%1B%24B%24%22%1B%28B", false, kCodeEuc, LineKind::Converted, kCodeJis, Hex("82 A0"),
       0},
      {"sjis", "%82%A0", false, kCodeEuc, LineKind::Converted, kCodeSjis, Hex("82 A0"), 0},
      {"undecided-euc", "%A4%A2", false, kCodeEuc, LineKind::Converted, kCodeEuc, Hex("82 A0"), 0},
      {"undecided-sjis", "%A4%A2", false, kCodeSjis, LineKind::Converted, kCodeSjis, Hex("A4 A2"),
       0},
      {"undecided-none", "%A4%A2", false, "", LineKind::Converted, "", Hex("A4 A2"), 0},
      {"backslash-x", "\\x41\\x42", true, kCodeEuc, LineKind::Converted, kCodeAscii, "AB", 0},
      {"backslash-x-off", "\\x41", false, kCodeEuc, LineKind::Converted, kCodeAscii, "\\x41", 0},
      {"empty", "", true, kCodeEuc, LineKind::Empty, "", "", 0},
      {"binary", "%00%00", false, kCodeEuc, LineKind::NoOutput, "", "", 0},
      {"bom", "%FF%FEa", false, kCodeEuc, LineKind::NoOutput, "", "", 0},
      {"invalid", "ab%G1", false, kCodeEuc, LineKind::InvalidEscape, "", "", 3},
      {"cut-short", "x%4", false, kCodeEuc, LineKind::CutShortEscape, "", "", 2},
      {"cut-by-nul",
       Bytes("%4\0"
             "1",
             4),
       false, kCodeEuc, LineKind::CutShortEscape, "", "", 1},
  };
  for (const CoreCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new scratch for each row, so no result can depend on what an earlier line left in it.
    LineScratch scratch;
    Bytes out = "kept";  // the core appends; a line without output leaves it alone
    const LineResult r = ConvertLine(c.line, {c.backslashX, c.preferred}, scratch, out);
    EXPECT_EQ(r.kind, c.kind);
    EXPECT_EQ(r.codeName, c.codeName);
    EXPECT_EQ(ToHex(out), ToHex("kept" + c.output));
    EXPECT_EQ(r.position, c.position);
  }
}

// The command's filter writes a line that the run reads only up to its NUL otherwise, so
// the result says so; a NUL that decoding makes ends nothing.
TEST(LineConvert, SaysWhenALineWasReadOnlyUpToItsNul) {
  const struct {
    // Lines with a NUL need their length spelled out, since building Bytes from a bare literal
    // stops at the first NUL.
    Bytes line;
    LineKind kind;
    bool endedAtNul;
  } cases[] = {
      {Bytes("ab\0cd", 5), LineKind::Converted, true},
      {Bytes("\\x41\0", 5), LineKind::Converted, true},
      {Bytes("%FF%FEa\0b\0", 11), LineKind::NoOutput, true},
      {Bytes("\0", 1), LineKind::NoOutput, true},  // nothing before it: no text
      {"a%00b", LineKind::NoOutput, false},
      {"a%0Ab", LineKind::Converted, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToHex(c.line));
    LineScratch scratch;
    Bytes out;
    // The "\x" option is on for all rows, which the row with \x41 before its NUL relies on to be
    // decoded.
    const LineResult r = ConvertLine(c.line, {true, kCodeEuc}, scratch, out);
    EXPECT_EQ(r.kind, c.kind);
    EXPECT_EQ(r.endedAtNul, c.endedAtNul);
  }
}

// Each line goes through both ConvertLine, which returns the error as a value, and PercentDecode,
// which throws it. The type of the exception decides which kind is expected: EConvertError goes
// with InvalidEscape, EWebBrokerException with CutShortEscape.
TEST(LineConvert, ErrorMessagesAreTheOnesTheDecoderRaises) {
  for (const Bytes& line : {Bytes("ab%G1"), Bytes("%4g"), Bytes("%"), Bytes("x%4")}) {
    LineScratch scratch;
    Bytes out;
    const LineResult r = ConvertLine(line, {}, scratch, out);
    try {
      PercentDecode(line);
      // Without this a line that decodes would pass with nothing compared.
      ADD_FAILURE() << line << " decoded";
    } catch (const EConvertError& e) {
      EXPECT_EQ(r.kind, LineKind::InvalidEscape);
      // PercentDecode is called above without a language, so the texts agree only while its
      // default is Japanese.
      EXPECT_EQ(LineErrorMessage(r, Language::Japanese), e.Message());
    } catch (const EWebBrokerException& e) {
      EXPECT_EQ(r.kind, LineKind::CutShortEscape);
      EXPECT_EQ(LineErrorMessage(r, Language::Japanese), e.Message());
    }
  }
}

// "\x" after a lead byte is the second byte of a character, never an escape: at both ends
// of both lead-byte ranges, and just outside them.
struct BackslashXCase {
  // The name becomes part of the test's name, so it may hold only letters, digits and underscores
  // and must be unique in the table.
  const char* name;
  Bytes line;
  Bytes replaced;
};

class ReplaceBackslashXTest : public testing::TestWithParam<BackslashXCase> {};

TEST_P(ReplaceBackslashXTest, ReplacesOnlyBackslashesThatStartACharacter) {
  // ReplaceBackslashX works in place and the parameter is const, hence the copy.
  Bytes line = GetParam().line;
  ReplaceBackslashX(line);
  EXPECT_EQ(ToHex(line), ToHex(GetParam().replaced));
}

// Backslash and x together become one percent sign, and what follows isn't checked, so the "\x"
// that ends the first row becomes a lone "%". After 81 the byte 5C belongs to the character and
// the line stays as it is; 80 is no lead byte, so 80 5C x41 becomes 80 %41. The last row has a
// lead byte with nothing after it.
INSTANTIATE_TEST_SUITE_P(
    LeadBytes, ReplaceBackslashXTest,
    testing::Values(BackslashXCase{"Plain", "a\\x41\\x", "a%41%"},
                    BackslashXCase{"FirstLead81", Hex("81 5C") + "x41", Hex("81 5C") + "x41"},
                    BackslashXCase{"LastLead9F", Hex("9F 5C") + "x41", Hex("9F 5C") + "x41"},
                    BackslashXCase{"FirstLeadE0", Hex("E0 5C") + "x41", Hex("E0 5C") + "x41"},
                    BackslashXCase{"LastLeadFC", Hex("FC 5C") + "x41", Hex("FC 5C") + "x41"},
                    BackslashXCase{"Below81", Hex("80 5C") + "x41", Hex("80") + "%41"},
                    BackslashXCase{"KanaA0", Hex("A0 5C") + "x41", Hex("A0") + "%41"},
                    BackslashXCase{"AboveFC", Hex("FD 5C") + "x41", Hex("FD") + "%41"},
                    BackslashXCase{"LeadAtTheEnd", "\\x41" + Hex("FC"), "%41" + Hex("FC")}),
    [](const testing::TestParamInfo<BackslashXCase>& row) { return std::string(row.param.name); });

// ---- the run before the per-line core, as the reference for its host calls ---------------

void ReferenceLine(ConvertHost& host, Bytes line, std::size_t index) {
  Bytes decoded;
  // An empty line gets its blank output line here and then falls through: it decodes to nothing,
  // GuessCharCode calls that Binary, and no second line is added.
  if (line.empty()) {
    host.AppendOutput(ByteView(), index);
  } else if (host.ConvertBackslashX) {
    // Has to come before decoding, which then reads the %41 made from \x41.
    ReplaceBackslashX(line);
  }
  try {
    decoded = PercentDecode(line, host.RunLanguage);
  } catch (const EConvertError& e) {
    // Only an invalid escape is reported here and lets the run go on. An escape cut short raises
    // EWebBrokerException, which isn't caught in this function and ends the whole run.
    host.ShowError(FramedErrorText(e.Message(), host.RunLanguage));
    // Empty text classifies as Binary, so a line with an invalid escape shows its error and adds
    // no output.
    decoded.clear();
  }
  switch (GuessCharCode(decoded)) {
    case CharCode::Ascii:
      AddResultLine(host, kCodeAscii, decoded, index);
      break;
    case CharCode::Binary:
    case CharCode::Utf16LeBom:
    case CharCode::Utf16BeBom:
      break;
    case CharCode::JisX0208:
    case CharCode::JisC6226:
      AddResultLine(host, kCodeJis, JisToSjis(decoded), index);
      break;
    case CharCode::Euc:
      AddResultLine(host, kCodeEuc, EucToSjis(decoded), index);
      break;
    case CharCode::Sjis:
      AddResultLine(host, kCodeSjis, decoded, index);
      break;
    case CharCode::EucOrSjis: {
      // One value picks both the name shown and the conversion: A4 A2 becomes 82 A0 under kCodeEuc
      // and stays unchanged under another name, the empty one included.
      const Bytes codeName = host.PreferredCode;
      AddResultLine(host, codeName, codeName == kCodeEuc ? EucToSjis(decoded) : decoded, index);
      break;
    }
    case CharCode::Utf8Bom:
    case CharCode::Utf8:
      AddResultLine(host, kCodeUtf8, Utf8ToSjis(decoded), index);
      break;
  }
}

void ReferenceRun(ConvertHost& host) {
  ResetStatus(host);
  host.SplitStatusPanels();
  const std::size_t count = host.InputLineCount();
  // One empty line counts as no input, but two empty lines are a run with two blank results. This
  // way out comes before ClearOutput, so earlier output stays.
  if (count == 0 || (count == 1 && host.InputLine(0).empty())) {
    host.ShowWarning(EmptyInputWarning(host.RunLanguage));
    host.SetRunning(false);
    host.StopRequested = false;
    return;
  }
  host.SetRunning(true);
  host.ClearOutput();
  // The count is asked for again because the host has been called since, and the loop and the
  // progress range both use this later value.
  const std::size_t n = host.InputLineCount();
  host.BeginProgress(n);
  try {
    for (std::size_t i = 0; i < n; ++i) {
      ReferenceLine(host, host.InputLine(i), i);
      host.PumpEvents();
      // PumpEvents is where a stop request comes in, so the line just converted keeps its output
      // but its progress step is left out.
      if (host.StopRequested) break;
      host.StepProgress();
    }
  } catch (...) {
    // The same three closing steps as after a normal end, so that an escape cut short doesn't
    // leave the host marked as running.
    host.EndProgress();
    host.SetRunning(false);
    host.StopRequested = false;
    // A bare throw passes on the original object, whose class name Traced writes down.
    throw;
  }
  host.EndProgress();
  host.SetRunning(false);
  host.StopRequested = false;
}

// Records every call; between lines it changes the settings, as the options dialog may.
class TracingHost : public ConvertHost {
 public:
  // The seed decides which settings change after which line. Two hosts with the same seed stay in
  // step only while both runs call PumpEvents equally often; one extra call shifts every later
  // change.
  TracingHost(std::vector<Bytes> lines, unsigned seed) : lines_(std::move(lines)), rng_(seed) {}
  std::string trace;

  std::size_t InputLineCount() override { return lines_.size(); }
  Bytes InputLine(std::size_t i) override { return i < lines_.size() ? lines_[i] : Bytes(); }
  void ClearOutput() override { trace += "ClearOutput\n"; }
  void AppendOutput(ByteView line, std::size_t index) override {
    // Hex keeps a NUL or a line break in the output from being mistaken for part of the trace.
    trace += "AppendOutput " + ToHex(line) + " from " + std::to_string(index) + "\n";
  }
  void SetStatusText(ByteView text) override { trace += "SetStatusText " + ToHex(text) + "\n"; }
  void SplitStatusPanels() override { trace += "SplitStatusPanels\n"; }
  void BeginProgress(std::size_t n) override {
    trace += "BeginProgress " + std::to_string(n) + "\n";
  }
  void StepProgress() override { trace += "StepProgress\n"; }
  void EndProgress() override { trace += "EndProgress\n"; }
  void PumpEvents() override {
    trace += "PumpEvents\n";
    // Half of the calls change nothing. A stop needs case 3 and then one chance in 16, about one
    // call in 128, so most of these short runs reach their last line.
    switch (rng_() % 8) {
      case 0:
        ConvertBackslashX = !ConvertBackslashX;
        break;
      case 1:
        SetPreferredCode(rng_() % 2 == 0);
        break;
      case 2:
        PreferredCode.clear();
        break;
      case 3:
        StopRequested = rng_() % 16 == 0;
        break;
      default:
        break;
    }
  }
  void ShowError(ByteView text) override { trace += "ShowError " + ToHex(text) + "\n"; }
  void ShowWarning(ByteView text) override { trace += "ShowWarning " + ToHex(text) + "\n"; }
  void SetRunning(bool on) override { trace += on ? "SetRunning 1\n" : "SetRunning 0\n"; }

 private:
  std::vector<Bytes> lines_;
  std::mt19937 rng_;
};

// The starting settings come from the seed, so both runs begin alike: seed 3 turns "\x" on and
// passes false to SetPreferredCode, seed 4 does the opposite.
std::string Traced(void (*run)(ConvertHost&), const std::vector<Bytes>& lines, unsigned seed) {
  TracingHost host(lines, seed);
  host.ConvertBackslashX = seed % 2 == 1;
  host.SetPreferredCode(seed % 3 != 0);
  try {
    run(host);
  } catch (const Exception& e) {
    // The error becomes the last line of the trace, so its class and text are compared as well as
    // the calls before it.
    host.trace += std::string("Error ") + e.ClassName() + " " + ToHex(e.Message()) + "\n";
  }
  return host.trace;
}

// Lines made of the pieces that steer each path: escapes good and bad, "\x", the bytes
// that decide a class, NUL, and plain text.
Bytes RandomLine(std::mt19937& rng) {
  static const char* const kPieces[] = {
      "%E3%81%82", "%A4%A2",    "%A4%F3",       "%82%A0", "%1B%24B",   "%1B%28B", "%24%22",
      "%FF%FE",    "%EF%BB%BF", "%00",          "%G1",    "%",         "%4",      "%%",
      "+",         "\\x41",     "\\x",          "\\X41",  "\x82\\x41", "abc",     "q=",
      "\x8e",      "\xb1",      "\xe3\x81\x82", "\x1b$B", "%8E%B1",
  };
  Bytes line;
  // From none to six pieces; none gives the empty line, which has a path of its own.
  const int pieces = static_cast<int>(rng() % 7);
  for (int i = 0; i < pieces; ++i) {
    if (rng() % 12 == 0) {
      // A raw NUL can come only from here, because the piece "%00" is three characters of text.
      line += static_cast<char>(rng() % 256);
    } else {
      line += kPieces[rng() % std::size(kPieces)];
    }
  }
  return line;
}

// Zero to five random lines go through ReferenceRun and RunConversion with equal seeds, and the
// two traces must match to the letter, including the order of calls.
TEST(LineConvert, TheRunMakesTheSameHostCallsAsBeforeTheCore) {
  // The standard fixes the sequence of mt19937, so a fixed seed gives the same lines on each run
  // and a failing seed can be reproduced.
  std::mt19937 rng(12);
  for (unsigned seed = 0; seed < 3000; ++seed) {
    std::vector<Bytes> lines(rng() % 6);
    for (Bytes& line : lines) line = RandomLine(rng);
    const std::string expected = Traced(ReferenceRun, lines, seed);
    const std::string actual = Traced(RunConversion, lines, seed);
    // Stops at the first difference; later seeds would mostly repeat the same fault in long
    // traces.
    ASSERT_EQ(actual, expected) << "seed " << seed;
  }
}

}  // namespace
}  // namespace quelbrin
