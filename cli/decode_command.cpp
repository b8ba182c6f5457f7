/*
 * Carries out the command line: each named input gets a run of its own, and the runs' results are
 * folded into one exit status. RunDecodeCommand passes the names in turn to DecodeFile, which
 * streams an input through StreamDecode or, for a trace, loads it whole and goes on through
 * DecodeThroughHost and a ConsoleHost. DecodeInput picks between the same two paths for bytes
 * already in memory. The inputs share one pair of writers, and a writer that has failed once stays
 * failed, so an output error ends the loop over the names.
 */
#include "cli/decode_command.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "cli/console_host.h"
#include "cli/input_buffer.h"
#include "cli/messages.h"
#include "cli/stream_decode.h"
#include "engine/conversion_run.h"
#include "platform/language.h"
#include "text/input_limits.h"

namespace quelbrin::cli {

void ApplyRunSettings(const DecodeOptions& options, ConvertHost& host) {
  switch (options.prefer) {
    case Prefer::Euc:
      host.SetPreferredCode(true);
      break;
    case Prefer::Sjis:
      host.SetPreferredCode(false);
      break;
    case Prefer::None:
      host.PreferredCode.clear();
      break;
  }
  host.ConvertBackslashX = options.backslashX;
  host.RunLanguage = MessageLanguage();
}

namespace {

// Only appends, so the caller flushes `err`. `error` is an errno value taken by copy, before a
// later system call can change errno.
void WriteSystemError(FdWriter& err, std::string_view what, int error) {
  err.Append(kProgram);
  err.Append(what);
  err.Append(": ");
  err.Append(SystemReason(error));
  err.Append('\n');
}

// The whole input of a trace, which counts its lines before the first call.
int TraceInput(const DecodeOptions& options, std::string_view name, int inFd, FdWriter& out,
               FdWriter& err) {
  InputBuffer input;
  // Nonzero only for a failed read. A line over the limit or a lack of memory also returns 0 and
  // shows in Stopped(), so both need asking before the view is used.
  if (const int error = input.ReadAll(inFd, kMaxLineLength)) {
    WriteSystemError(err, name, error);
    err.Flush();
    return kExitNoInput;
  }
  if (input.Stopped() != InputBuffer::Stop::None) {
    err.Append(LinePrefix(name, input.StopLine()));
    err.Append(input.Stopped() == InputBuffer::Stop::LineTooLong
                   ? TextOf(Text::LineTooLong, std::to_string(kMaxLineLength))
                   : TextOf(Text::OutOfMemory));
    err.Append('\n');
    err.Flush();
    return kExitRunError;
  }
  return DecodeThroughHost(options, input.View(), out, err, name);
}

// Gives the byte count, 0 at the end of the input, or the negated errno: a read failing with errno
// 5 returns -5. A read interrupted by a signal is repeated.
long ReadFd(int fd, char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t got = ::read(fd, buffer, size);
    if (got >= 0) return got;
    if (errno != EINTR) return -errno;
  }
}

// One input of the command, a run of its own: `name` as given, "-" for `stdinFd`.
int DecodeFile(const DecodeOptions& options, const std::string& name, int stdinFd, FdWriter& out,
               FdWriter& err) {
  int inFd = stdinFd;
  int opened = -1;
  if (name != "-") {
    opened = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (opened < 0) {
      WriteSystemError(err, name, errno);
      err.Flush();
      return kExitNoInput;
    }
    inFd = opened;
  }
  int status = kExitOk;
  if (options.mode == OutputMode::Trace) {
    status = TraceInput(options, name, inFd, out, err);
  } else {
    const ReadFunction read = [inFd](char* buffer, std::size_t size) {
      return ReadFd(inFd, buffer, size);
    };
    status = StreamDecode(options, read, name, out, err);
  }
  // Closes only what was opened here; `stdinFd` belongs to the caller.
  if (opened >= 0) ::close(opened);
  return status;
}

}  // namespace

int DecodeInput(const DecodeOptions& options, ByteView input, FdWriter& out, FdWriter& err,
                std::size_t readSize) {
  if (options.mode != OutputMode::Trace) {
    DecodeOptions resolved = options;
    if (resolved.jobs == 0) resolved.jobs = DefaultJobs();
    // Each call cuts what it hands out off the front of `input`, and 0 bytes mean the end: 10
    // bytes with a `readSize` of 4 come as 4, 4, 2, 0.
    const ReadFunction read = [&input, readSize](char* buffer, std::size_t size) -> long {
      const std::size_t n = std::min({size, input.size(), readSize});
      if (n > 0) std::memcpy(buffer, input.data(), n);
      input.remove_prefix(n);
      return static_cast<long>(n);
    };
    StreamLimits limits;
    // Small reads shrink the blocks too, though not below 16 on account of `readSize`; a large
    // `readSize` never raises the default.
    limits.blockSize = std::min(limits.blockSize, std::max<std::size_t>(readSize, 16));
    return StreamDecode(resolved, read, "-", out, err, limits);
  }
  return DecodeThroughHost(options, input, out, err);
}

int DecodeThroughHost(const DecodeOptions& options, ByteView input, FdWriter& out, FdWriter& err,
                      std::string_view inputName) {
  ConsoleHost host(input, options.mode, options.encoding, out, err);
  ApplyRunSettings(options, host);
  int status = kExitOk;
  if (host.LineCount() > static_cast<std::size_t>(INT_MAX)) {
    err.Append(kProgram);
    err.Append(inputName);
    err.Append(": ");
    err.Append(TextOf(Text::TooManyLines) + "\n");
    err.Flush();
    return kExitRunError;
  }
  try {
    RunConversion(host);
    host.Finish();
    status = host.MessageShown() ? kExitMessage : kExitOk;
  } catch (const OutputFailure&) {
    // No message yet: the Flush below fails again on the same writer and reports its errno.
    status = kExitIoError;
  } catch (const Exception& e) {
    host.ReportRunError(e);
    status = kExitRunError;
  } catch (const std::bad_alloc&) {
    // As the streamed run says it: the lines before are written, the line is named.
    host.Finish();
    err.Append(LinePrefix(inputName, host.LineReadLast()));
    err.Append(TextOf(Text::OutOfMemory));
    err.Append('\n');
    status = kExitRunError;
  } catch (const std::exception& e) {
    host.Finish();
    err.Append(kProgram);
    err.Append(inputName);
    err.Append(": ");
    err.Append(e.what());
    err.Append('\n');
    status = kExitRunError;
  }
  // Reached after a failed run too, so the lines converted before the error still go out. A write
  // error replaces whatever status the run had.
  if (!out.Flush()) {
    WriteSystemError(err, TextOf(Text::StandardOutput), out.Error());
    status = kExitIoError;
  }
  err.Flush();
  return status;
}

int RunDecodeCommand(std::span<const std::string_view> args, StdStreams streams,
                     OutputEncoding defaultEncoding) {
  FdWriter err(streams.err, 64 * 1024);
  const ParsedArgs parsed = ParseDecodeArgs(args, defaultEncoding);
  if (!parsed.error.empty()) {
    err.Append(kProgram);
    err.Append(parsed.error);
    err.Append('\n');
    err.Append(TextOf(Text::UsageHint));
    err.Flush();
    return kExitUsage;
  }
  FdWriter out(streams.out);
  // With both options given, the help text wins.
  if (parsed.options.help || parsed.options.version) {
    out.Append(parsed.options.help ? TextOf(Text::Usage, LimitUnits(kMaxLineLength))
                                   : VersionText());
    if (out.Flush()) return kExitOk;
    WriteSystemError(err, TextOf(Text::StandardOutput), out.Error());
    err.Flush();
    return kExitIoError;
  }

  DecodeOptions options = parsed.options;
  if (options.jobs == 0) options.jobs = DefaultJobs();
  static const std::vector<std::string> kStandardInputOnly{"-"};
  int status = kExitOk;
  for (const std::string& name : options.files.empty() ? kStandardInputOnly : options.files) {
    // A bad input does not stop the ones after it: a missing file (66) followed by a clean one (0)
    // still ends in 66.
    status = WorseStatus(status, DecodeFile(options, name, streams.in, out, err));
    // Nothing more can be written.
    if (status == kExitIoError) break;
  }
  return status;
}

}  // namespace quelbrin::cli
