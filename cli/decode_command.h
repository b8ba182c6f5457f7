#pragma once
// quelbrin-decode as a function of its arguments and its three standard streams.
#include <cstddef>
#include <span>
#include <string_view>

#include "cli/decode_options.h"
#include "cli/exit_status.h"
#include "cli/fd_writer.h"
#include "engine/bytes.h"

namespace quelbrin {
class ConvertHost;
}

namespace quelbrin::cli {

struct StdStreams {
  int in = 0;
  int out = 1;
  int err = 2;
};

// `args` without the program name; `defaultEncoding` for the output unless --encoding
// names one (main gives the locale's). Returns the exit status: over several files the
// worst of theirs (WorseStatus).
int RunDecodeCommand(std::span<const std::string_view> args, StdStreams streams,
                     OutputEncoding defaultEncoding);

// One run over input already in memory, handed to the reader `readSize` bytes at a time
// (small sizes put block boundaries everywhere); a trace gives its host the run settings of
// `options`. Returns kExitOk, kExitMessage, kExitRunError or kExitIoError. Flushes
// `out` and `err`.
int DecodeInput(const DecodeOptions& options, ByteView input, FdWriter& out, FdWriter& err,
                std::size_t readSize = std::size_t{1} << 20);

// The same through RunConversion and a console host, as every mode ran before the input
// was streamed (a trace still runs so). The window's messages as the window frames them,
// without line numbers; `inputName` names the input in the command's own.
int DecodeThroughHost(const DecodeOptions& options, ByteView input, FdWriter& out, FdWriter& err,
                      std::string_view inputName = "-");

// What steers a run, from `options`, for a host of the run: the preferred code, the `\x`
// form and the language of its messages.
void ApplyRunSettings(const DecodeOptions& options, ConvertHost& host);

}  // namespace quelbrin::cli
