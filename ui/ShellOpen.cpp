#include "ui/ShellOpen.h"

#include <QDesktopServices>
#include <QUrl>

namespace quelbrin {
namespace {

std::function<ShellOpenResult(const QString&)>& Handler() {
  static std::function<ShellOpenResult(const QString&)> handler;
  return handler;
}

}  // namespace

ShellOpenResult ShellOpen(const QString& address) {
  if (Handler()) return Handler()(address);
  const QUrl url(address, QUrl::TolerantMode);
  if (!url.isValid()) return ShellOpenResult::NotAnAddress;
  // The desktop decides how to open it and tells only whether it could.
  return QDesktopServices::openUrl(url) ? ShellOpenResult::Opened : ShellOpenResult::NotStarted;
}

void SetShellOpenHandler(std::function<ShellOpenResult(const QString&)> handler) {
  Handler() = std::move(handler);
}

}  // namespace quelbrin
