#include "decode_command.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include "console_host.h"
#include "conversion_run.h"
#include "input_buffer.h"

namespace quelbrin::cli {
namespace {

constexpr std::string_view kProgram = "quelbrin-decode: ";

void ApplySettings(const DecodeOptions& options) {
  switch (options.prefer) {
    case Prefer::Euc:
      SetPreferredCode(true);
      break;
    case Prefer::Sjis:
      SetPreferredCode(false);
      break;
    case Prefer::None:
      PreferredCode.clear();
      break;
  }
  ConvertBackslashX = options.backslashX;
  StopRequested = false;
}

void WriteSystemError(FdWriter& err, std::string_view what, int error) {
  err.Append(kProgram);
  err.Append(what);
  err.Append(": ");
  err.Append(std::strerror(error));
  err.Append('\n');
}

// Reads FILE, or standard input; 0 or an errno.
int ReadInput(const DecodeOptions& options, int stdinFd, InputBuffer& input) {
  if (!options.file || *options.file == "-") return input.ReadAll(stdinFd);
  const int fd = ::open(options.file->c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  const int error = input.ReadAll(fd);
  ::close(fd);
  return error;
}

}  // namespace

int DecodeInput(const DecodeOptions& options, ByteView input, FdWriter& out, FdWriter& err) {
  ApplySettings(options);
  ConsoleHost host(input, options.mode, options.encoding, out, err);
  int status = kExitOk;
  if (host.LineCount() > static_cast<std::size_t>(INT_MAX)) {
    err.Append(kProgram);
    err.Append("the input has more lines than a run can take\n");
    err.Flush();
    return kExitRunError;
  }
  try {
    RunConversion(host);
    host.Finish();
    status = host.MessageShown() ? kExitMessage : kExitOk;
  } catch (const OutputFailure&) {
    status = kExitIoError;
  } catch (const Exception& e) {
    host.ReportRunError(e);
    status = kExitRunError;
  } catch (const std::exception& e) {
    host.Finish();
    err.Append(kProgram);
    err.Append(e.what());
    err.Append('\n');
    status = kExitRunError;
  }
  if (!out.Flush()) {
    WriteSystemError(err, "standard output", out.Error());
    status = kExitIoError;
  }
  err.Flush();
  return status;
}

int RunDecodeCommand(std::span<const std::string_view> args, StdStreams streams) {
  FdWriter err(streams.err, 64 * 1024);
  const ParsedArgs parsed = ParseDecodeArgs(args);
  if (!parsed.error.empty()) {
    err.Append(kProgram);
    err.Append(parsed.error);
    err.Append('\n');
    err.Append(kUsage);
    err.Flush();
    return kExitUsage;
  }
  FdWriter out(streams.out);
  if (parsed.options.help) {
    out.Append(kUsage);
    if (out.Flush()) return kExitOk;
    WriteSystemError(err, "standard output", out.Error());
    err.Flush();
    return kExitIoError;
  }

  InputBuffer input;
  if (const int error = ReadInput(parsed.options, streams.in, input)) {
    const bool named = parsed.options.file && *parsed.options.file != "-";
    WriteSystemError(err, named ? *parsed.options.file : std::string("standard input"), error);
    err.Flush();
    return kExitNoInput;
  }
  return DecodeInput(parsed.options, input.View(), out, err);
}

}  // namespace quelbrin::cli
