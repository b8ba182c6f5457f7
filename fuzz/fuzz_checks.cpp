/*
 * Holds the engine to properties that must be true of any input and to plainer ways of getting the
 * same answer; an empty string means no difference was found. One entry checks a single line: the
 * per-line core against its parts, the classifiers against references, and size limits. Another
 * compares each vector level with the scalar result. The last runs the decode command with its
 * output captured, varying job counts, read sizes and hosts. The level is process-wide and Capture
 * reuses static files, so run these checks from one thread at a time.
 */
#include "fuzz/fuzz_checks.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "cli/decode_command.h"
#include "cli/loaded_lines.h"
#include "engine/conversion_run.h"
#include "engine/cp932.h"
#include "engine/errors.h"
#include "engine/jconvert.h"
#include "engine/jconvex.h"
#include "engine/line_convert.h"
#include "engine/line_split.h"
#include "engine/percent_decode.h"
#include "engine/simd.h"
#include "tests/common/classification_reference.h"
#include "tests/common/line_list_host.h"

namespace quelbrin::fuzz {
namespace {

struct Decoded {
  Bytes bytes;
  std::string error;  // class name and message of the error raised, if any
};

// Turns a result or a raised Exception into a value that can be compared. The bytes are cleared on
// an error, so that what was written before it takes no part in the comparison; other exception
// types pass through.
template <typename Decode>
Decoded Catch(Decode decode) {
  Decoded d;
  try {
    decode(d.bytes);
  } catch (const Exception& e) {
    d.bytes.clear();
    d.error = std::string(e.ClassName()) + ": " + e.Message();
  }
  return d;
}

// Well-formed UTF-8 by the Unicode standard: no overlong forms, surrogates or values
// above U+10FFFF.
bool IsUtf8(ByteView s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const unsigned char b = Byte(s[i++]);
    if (b < 0x80) continue;
    std::size_t trail = 0;
    // lo and hi narrow only the first trail byte, then go back to 80 to BF. E0 80 80 fails as
    // overlong because 80 is below A0, ED A0 80 as a surrogate because A0 is above 9F, and F4 90
    // 80 80 because it would be U+110000.
    unsigned char lo = 0x80;
    unsigned char hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
      trail = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
      trail = 2;
      if (b == 0xE0) lo = 0xA0;
      if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      trail = 3;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;
    } else {
      return false;
    }
    for (; trail > 0; --trail, ++i) {
      if (i == s.size() || Byte(s[i]) < lo || Byte(s[i]) > hi) return false;
      lo = 0x80;
      hi = 0xBF;
    }
  }
  return true;
}

// The appending form must leave what `out` held and add exactly what the plain form gives.
template <typename Plain, typename Append>
std::string CheckAppendForm(const char* name, ByteView line, Plain plain, Append append) {
  Bytes appended = "prefix";
  append(line, appended);
  if (appended != "prefix" + plain(line)) return std::string(name) + ": appending form differs";
  return {};
}

// Ends each appended line with a line feed, the form in which the command's output in Lines mode
// is compared with it.
class CollectingHost : public LineListHost {
 public:
  using LineListHost::LineListHost;
  Bytes output;
  bool messageShown = false;

  void ClearOutput() override { output.clear(); }
  void AppendOutput(ByteView line, std::size_t) override { (output += line) += '\n'; }
  void ShowError(ByteView) override { messageShown = true; }
  void ShowWarning(ByteView) override { messageShown = true; }
};

// An in-memory file that stands in for standard output or standard error.
class MemoryFile {
 public:
  MemoryFile() : fd_(::memfd_create("quelbrin-fuzz", MFD_CLOEXEC)) {}
  ~MemoryFile() { ::close(fd_); }
  int Fd() const { return fd_; }
  // Reads all that was written and empties the file for the next run. Writes through this
  // descriptor share its offset, so it is moved to the start before reading and again afterwards;
  // otherwise the next write would leave a gap of zero bytes ahead of it.
  Bytes Take() {
    Bytes all;
    ::lseek(fd_, 0, SEEK_SET);
    char buf[65536];
    for (ssize_t n; (n = ::read(fd_, buf, sizeof buf)) > 0;)
      all.append(buf, static_cast<std::size_t>(n));
    ::lseek(fd_, 0, SEEK_SET);
    if (::ftruncate(fd_, 0) != 0) all = "ftruncate failed";
    return all;
  }

 private:
  int fd_;
};

// The per-line core against the functions it is made of, with the same settings.
std::string CheckLineCore(ByteView line, bool backslashX, ByteView preferred) {
  LineScratch scratch;
  // The word already in out shows whether ConvertLine appends, and whether it leaves the buffer
  // alone when a line gives an error or no output.
  Bytes out = "kept";
  const LineResult r = ConvertLine(line, {backslashX, preferred}, scratch, out);
  if (line.empty())
    return r.kind == LineKind::Empty && out == "kept" ? "" : "ConvertLine: empty line";
  Bytes prepared(line);
  if (backslashX) ReplaceBackslashX(prepared);
  const Decoded decoded = Catch([&](Bytes& bytes) { bytes = PercentDecode(prepared); });
  if (!decoded.error.empty()) {
    std::string got = "no error";
    if (r.kind == LineKind::InvalidEscape)
      got = "EConvertError: " + LineErrorMessage(r, Language::Japanese);
    if (r.kind == LineKind::CutShortEscape)
      got = "EWebBrokerException: " + LineErrorMessage(r, Language::Japanese);
    return got == decoded.error && out == "kept" ? ""
                                                 : "ConvertLine: error differs from PercentDecode";
  }
  const Bytes& d = decoded.bytes;
  Bytes expected;
  ByteView name;
  // The expected bytes are built with the separate converters, chosen by what GuessCharCode says.
  // Binary and the two UTF-16 kinds give no output at all; ASCII and Shift_JIS pass through
  // unchanged.
  switch (GuessCharCode(d)) {
    case CharCode::Binary:
    case CharCode::Utf16LeBom:
    case CharCode::Utf16BeBom:
      return r.kind == LineKind::NoOutput && out == "kept"
                 ? ""
                 : "ConvertLine: output for a line without";
    case CharCode::Ascii:
      name = kCodeAscii, expected = d;
      break;
    case CharCode::JisX0208:
    case CharCode::JisC6226:
      name = kCodeJis, expected = JisToSjis(d);
      break;
    case CharCode::Euc:
      name = kCodeEuc, expected = EucToSjis(d);
      break;
    case CharCode::Sjis:
      name = kCodeSjis, expected = d;
      break;
    // For a line that could be either code the preference decides, and its text is also the
    // reported name, even when it is empty; anything but kCodeEuc leaves the bytes as they are.
    case CharCode::EucOrSjis:
      name = preferred, expected = preferred == kCodeEuc ? EucToSjis(d) : d;
      break;
    case CharCode::Utf8Bom:
    case CharCode::Utf8:
      name = kCodeUtf8, expected = Utf8ToSjis(d);
      break;
  }
  if (r.kind != LineKind::Converted || r.codeName != name)
    return "ConvertLine: kind or code name differs";
  if (out != "kept" + expected) return "ConvertLine: output differs";
  return {};
}

}  // namespace

std::string CheckEngineLine(ByteView line) {
  for (const bool backslashX : {false, true}) {
    for (const ByteView preferred : {kCodeEuc, kCodeSjis, ByteView()}) {
      if (auto failed = CheckLineCore(line, backslashX, preferred); !failed.empty()) return failed;
    }
  }
  const Decoded plain = Catch([&](Bytes& out) { out = PercentDecode(line); });
  const Decoded into = Catch([&](Bytes& out) { PercentDecodeInto(line, out); });
  if (plain.bytes != into.bytes || plain.error != into.error)
    return "PercentDecodeInto differs from PercentDecode";
  if (plain.bytes.size() > line.size()) return "PercentDecode made the line longer";
  // Decoding ends at the first NUL, so only what stands before it must come back unchanged;
  // without a NUL substr takes the whole line.
  const std::size_t nul = line.find('\0');
  const ByteView beforeNul = line.substr(0, nul);
  if (beforeNul.find_first_of("%+") == ByteView::npos && plain.bytes != beforeNul) {
    return "PercentDecode changed a line without escapes";
  }

  const int code = static_cast<int>(GuessCharCode(line));
  if (code < 0 || code > 10) return "GuessCharCode out of range";
  const int japanese = static_cast<int>(GuessJapaneseCode(line));
  if (japanese < 0 || japanese > 6) return "GuessJapaneseCode out of range";
  // The values 0 to 6 are shared by both classifiers, so the two guesses must match there; 7 to 10
  // come from GuessCharCode alone. An empty line is exempt.
  if (code <= 6 && code != japanese && !line.empty())
    return "GuessCharCode disagrees with GuessJapaneseCode";
  if (GuessCharCode(line) != test::ReferenceGuessCharCode(line))
    return "GuessCharCode differs from its plain reference";
  if (GuessJapaneseCode(line) != test::ReferenceGuessJapanese(line))
    return "GuessJapaneseCode differs from its plain reference";

  if (auto failed = CheckAppendForm("JisToSjis", line, JisToSjis, JisToSjisAppend); !failed.empty())
    return failed;
  if (auto failed = CheckAppendForm("EucToSjis", line, EucToSjis, EucToSjisAppend); !failed.empty())
    return failed;
  if (auto failed = CheckAppendForm("Utf8ToSjis", line, Utf8ToSjis, Utf8ToSjisAppend);
      !failed.empty())
    return failed;
  // A lone byte at the end may become a pair; nothing else grows.
  if (JisToSjis(line).size() > line.size() + 1) return "JisToSjis grew the line";
  if (EucToSjis(line).size() > line.size() + 1) return "EucToSjis grew the line";
  const Bytes fromUtf8 = Utf8ToSjis(line);
  if (fromUtf8.size() > 2 * line.size()) return "Utf8ToSjis grew the line more than twice";
  if (!line.empty() && fromUtf8.empty()) return "Utf8ToSjis gave nothing for a non-empty line";
  if (line.size() >= 2 && JisPairToSjis(Byte(line[0]), Byte(line[1])).size() != 2)
    return "JisPairToSjis size";

  Bytes replaced(line);
  ReplaceBackslashX(replaced);
  if (replaced.size() > line.size()) return "ReplaceBackslashX grew the line";
  if (line.find("\\x") == ByteView::npos && replaced != line)
    return "ReplaceBackslashX changed a line without \\x";

  const Bytes utf8 = cp932::ToUtf8(line);
  if (!IsUtf8(utf8)) return "cp932::ToUtf8 gave ill-formed UTF-8";
  const Bytes boxed = ErrorBoxText(line);
  if (boxed != line && boxed != Bytes(line) + ".") return "ErrorBoxText changed the message";
  return {};
}

namespace {

// What one path makes of a line, to be compared with the scalar path's.
struct PathOutcome {
  Bytes decodedTo, decodedWhole;
  DecodeError errorTo, errorWhole;
  bool nulTo, nulWhole;
  std::size_t countTo, countWhole;
  CharCode code;
  Bytes fromJis, fromEuc, fromUtf8;
  Bytes lines;  // ConvertLine's output and results for each setting
  bool operator==(const PathOutcome&) const = default;
};

PathOutcome OnePath(ByteView line) {
  PathOutcome o{};
  Bytes out(line.size(), '\0');
  // The buffer has the line's length, as decoding never makes a line longer. Bytes are kept only
  // for a decode without error; the error, count and NUL flag are compared either way.
  DecodeResult r = PercentDecodeTo(line, out.data());
  o.errorTo = r.error, o.nulTo = r.endedAtNul, o.countTo = r.count;
  if (r.error == DecodeError::None) o.decodedTo.assign(out.data(), r.count);
  r = PercentDecodeWholeTo(line, out.data());
  o.errorWhole = r.error, o.nulWhole = r.endedAtNul, o.countWhole = r.count;
  if (r.error == DecodeError::None) o.decodedWhole.assign(out.data(), r.count);
  o.code = GuessCharCode(line);
  JisToSjisAppend(line, o.fromJis);
  EucToSjisAppend(line, o.fromEuc);
  Utf8ToSjisAppend(line, o.fromUtf8);
  LineScratch scratch;
  for (const bool backslashX : {false, true}) {
    const LineResult result = ConvertLine(line, {backslashX, kCodeEuc}, scratch, o.lines);
    // Each result is written out as text after the bytes it appended, so both settings are
    // compared in one string, down to the position and the three escape bytes.
    o.lines += '|' + std::to_string(static_cast<int>(result.kind)) + ',' +
               std::to_string(static_cast<int>(result.code)) + ',' + Bytes(result.codeName) + ',' +
               std::to_string(result.position) + ',' + Bytes(result.escape, 3) + ',' +
               std::to_string(result.endedAtNul) + '|';
  }
  return o;
}

}  // namespace

std::string CheckSimdPaths(ByteView line) {
  // The first byte picks the offset, 0 to 63, so different inputs reach different alignments. The
  // extra 64 bytes make room for rounding the start up by at most 63.
  const std::size_t offset = line.empty() ? 0 : Byte(line[0]) & 63u;
  // The vector paths' loads depend on where a line starts within a cache line.
  std::vector<char> storage(offset + line.size() + 64);
  // Rounds up to a multiple of 64: an address ending in 0x10 becomes 0x4F, then 0x40.
  auto* aligned = reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(storage.data()) + 63) &
                                          ~std::uintptr_t{63});
  std::memcpy(aligned + offset, line.data(), line.size());
  const ByteView placed(aligned + offset, line.size());
  // A copy sized to the line, where the address sanitizer catches a read past its end.
  const Bytes exact(line);

  // The level is shared by the whole process, so it is put back at the end, after a difference as
  // well.
  const SimdLevel before = ActiveSimdLevel();
  SetSimdLevel(SimdLevel::Scalar);
  const PathOutcome scalar = OnePath(placed);
  std::string failed;
  for (const SimdLevel level : {SimdLevel::Sse2, SimdLevel::Avx2}) {
    // SetSimdLevel caps the level, so a different answer means this CPU lacks it and there is
    // nothing to compare.
    if (SetSimdLevel(level) != level) continue;
    if (OnePath(placed) != scalar || OnePath(exact) != scalar) {
      failed = "the " + std::string(SimdLevelName(level)) + " path differs from the scalar one";
      break;
    }
  }
  SetSimdLevel(before);
  return failed;
}

struct Captured {
  int status;
  Bytes out;
  Bytes err;
  bool operator==(const Captured&) const = default;
};

// The command over `input`, its standard streams captured.
template <typename Decode>
Captured Capture(Decode decode) {
  // Kept for the life of the process, one pair for each callable type, and emptied by Take after
  // each run.
  static MemoryFile outFile;
  static MemoryFile errFile;
  int status = 0;
  {
    cli::FdWriter out(outFile.Fd(), 4096);  // small, so that lines cross buffer flushes
    cli::FdWriter err(errFile.Fd(), 4096);
    status = decode(out, err);
  }
  Bytes out = outFile.Take();
  Bytes err = errFile.Take();
  return {status, std::move(out), std::move(err)};
}

std::string CheckDecodeCommand(ByteView data) {
  // One byte sets all options: bits 0 and 1 the mode, 2 the encoding, 3 and 4 the preference, 5
  // \x, 6 the filter, 7 the read size. 0xA4 gives mode 0, UTF-8, preference 0, \x on, no filter
  // and reads of 3 bytes. The value 3 folds to 0 in both two-bit fields.
  const unsigned char pick = data.empty() ? 0 : Byte(data[0]);
  const ByteView input = data.empty() ? data : data.substr(1);

  const std::vector<Bytes> split = SplitLoadedLines(input);
  cli::LoadedLines views(input);
  if (views.Count() != split.size()) return "LoadedLines counts differently from SplitLoadedLines";
  for (std::size_t i = 0; i < split.size(); ++i) {
    if (views.Line(i) != split[i]) return "LoadedLines line differs from SplitLoadedLines";
  }

  cli::DecodeOptions options;
  options.mode = static_cast<cli::OutputMode>((pick & 3) % 3);
  options.encoding = pick & 4 ? cli::OutputEncoding::Utf8 : cli::OutputEncoding::Cp932;
  options.prefer = static_cast<cli::Prefer>((pick >> 3 & 3) % 3);
  options.backslashX = (pick & 0x20) != 0;
  const bool trace = options.mode == cli::OutputMode::Trace;
  options.filter = (pick & 0x40) != 0 && !trace;
  // Reads of a few bytes put block boundaries everywhere; one large read gives one block.
  const std::size_t readSize = pick & 0x80 ? 3 : std::size_t{1} << 20;

  options.jobs = 1;
  const Captured one = Capture([&](cli::FdWriter& out, cli::FdWriter& err) {
    return cli::DecodeInput(options, input, out, err, readSize);
  });
  if (one.status != cli::kExitOk && one.status != cli::kExitMessage &&
      one.status != cli::kExitRunError) {
    return "unexpected exit status " + std::to_string(one.status);
  }

  // Trace output has only its bytes checked; job counts and the host are not compared for it.
  if (trace) {
    for (const char c : one.out) {
      if ((Byte(c) < 0x20 || Byte(c) > 0x7E) && c != '\n')
        return "trace holds a byte outside printable ASCII";
    }
    return {};
  }

  // The read size changes along with the job count, from 3 to 1 or from 1 MiB to 5, so neither may
  // show in the output, the messages or the status.
  options.jobs = 3;
  const Captured three = Capture([&](cli::FdWriter& out, cli::FdWriter& err) {
    return cli::DecodeInput(options, input, out, err, readSize == 3 ? 1 : 5);
  });
  if (!(three == one)) return "--jobs=3 differs from --jobs=1";

  if (!options.filter) {
    // The run through the console host is the reference for output and exit status.
    const Captured hosted = Capture([&](cli::FdWriter& out, cli::FdWriter& err) {
      return cli::DecodeThroughHost(options, input, out, err);
    });
    if (hosted.out != one.out) return "output differs from the run through the console host";
    if (hosted.status != one.status)
      return "exit status differs from the run through the console host";
    if (options.mode == cli::OutputMode::Lines && options.encoding == cli::OutputEncoding::Cp932) {
      // And the run's own appended lines, through a host that only collects them.
      CollectingHost reference(split);
      cli::ApplyRunSettings(options, reference);
      // A run that ends in an exception keeps the lines appended before it, and the command must
      // have written exactly those.
      try {
        RunConversion(reference);
      } catch (const Exception&) {
      }
      if (one.out != reference.output) return "output differs from the lines the run appended";
    }
  } else {
    // Cut after a line feed somewhere in the middle: the pieces join to the whole.
    const std::size_t cut = input.find('\n', input.size() / 2);
    // The line feed stays with the first piece: for "a\nb\nc" the search starts at 2, finds 3 and
    // gives "a\nb\n" and "c". With no line feed from the middle on, there is nothing to join.
    if (cut != ByteView::npos) {
      const Captured first = Capture([&](cli::FdWriter& out, cli::FdWriter& err) {
        return cli::DecodeInput(options, input.substr(0, cut + 1), out, err, readSize);
      });
      const Captured second = Capture([&](cli::FdWriter& out, cli::FdWriter& err) {
        return cli::DecodeInput(options, input.substr(cut + 1), out, err, readSize);
      });
      if (first.out + second.out != one.out) return "--filter pieces do not join to the whole";
      if (std::max(first.status, second.status) != one.status)
        return "--filter pieces end otherwise";
    }
  }
  return {};
}

}  // namespace quelbrin::fuzz
