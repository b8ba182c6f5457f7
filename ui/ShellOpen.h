#pragma once
// Opens a link or address with the desktop's default handler, never through a command line.
#include <QString>
#include <functional>

namespace quelbrin {

void ShellOpen(const QString& address);

// Tests replace the opener to see what would be opened; an empty function restores the default.
void SetShellOpenHandler(std::function<void(const QString&)> handler);

}  // namespace quelbrin
