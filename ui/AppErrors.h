#pragma once
// The application's title and its message boxes, and the one place where errors that a
// command does not handle are caught: no exception may cross Qt's event loop.
#include <QString>
#include <exception>
#include <functional>
#include <new>

#include "engine/errors.h"

namespace quelbrin {

// The application title: the main window's caption and every message box's caption.
QString ApplicationTitle();
void SetApplicationTitle(const QString& title);

enum class MessageKind {
  ErrorBox,  // an error no handler took: critical icon
  Warning,   // warning icon
  Plain,     // no icon
};

// Shows a modal box with the application title as caption and one OK button.
void ShowMessage(MessageKind kind, const QString& text);

// Tests replace the boxes to see what would be shown; an empty function restores them.
void SetMessageHandler(std::function<void(MessageKind, const QString&)> handler);

// The application's error box for an error that ended a command.
void ShowErrorBox(const Exception& error);

// The error box for memory that ran out where no command foresaw it: how much there is.
void ShowOutOfMemoryBox();

// Runs one command or event handler and shows any error it raises in the error box.
template <typename Handler>
void Guarded(Handler&& handler) noexcept {
  try {
    handler();
  } catch (const Exception& e) {
    ShowErrorBox(e);
  } catch (const std::bad_alloc&) {
    ShowOutOfMemoryBox();
  } catch (const std::exception& e) {
    ShowErrorBox(Exception(e.what()));
  } catch (...) {
    ShowErrorBox(Exception("Unknown error"));
  }
}

}  // namespace quelbrin
