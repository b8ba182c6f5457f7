#pragma once
// Opens a link or address with the desktop's default handler, never through a command line.
#include <QString>
#include <functional>

namespace quelbrin {

enum class ShellOpenResult {
  Opened,
  NotAnAddress,  // the text makes no address
  NotStarted,    // the desktop found no handler for it, or the handler did not start
};

ShellOpenResult ShellOpen(const QString& address);

// Tests replace the opener to see what would be opened and to have it fail; an empty function
// restores the default.
void SetShellOpenHandler(std::function<ShellOpenResult(const QString&)> handler);

}  // namespace quelbrin
