#include "ShellOpen.h"

#include <QDesktopServices>
#include <QUrl>

namespace quelbrin {
namespace {

std::function<void(const QString&)>& Handler() {
  static std::function<void(const QString&)> handler;
  return handler;
}

}  // namespace

void ShellOpen(const QString& address) {
  if (Handler()) {
    Handler()(address);
    return;
  }
  // The desktop decides how to open it; whether it could is not looked at.
  QDesktopServices::openUrl(QUrl(address, QUrl::TolerantMode));
}

void SetShellOpenHandler(std::function<void(const QString&)> handler) {
  Handler() = std::move(handler);
}

}  // namespace quelbrin
