// The window's Paste: the clipboard's state kept without waiting on its owner, another
// program's text read off the window's thread, and a large text put in a step at a time.
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ui/LineView.h"
#include "ui/LinesMime.h"
#include "ui/Main.h"
#include "ui/MemoryCheck.h"
#include "ui/PasteProgress.h"
#include "ui/X11Selection.h"

namespace {

// What Paste asks another program's clipboard for, best first: the window's exact bytes (from
// another of its windows), then text.
const std::vector<std::string> kPasteTargets = {quelbrin::kLinesMimeType, "UTF8_STRING",
                                                "text/plain;charset=utf-8", "text/plain", "STRING"};
// How long the window's state waits for the clipboard's owner to say what it holds, and how
// long Paste waits for each of its answers (the user may give up sooner).
constexpr std::chrono::milliseconds kProbeLimit{100};
constexpr std::chrono::milliseconds kOwnerLimit{10'000};
// While Paste works without its dialog on the screen, the window takes no input: a key typed
// then would land in the middle of the paste. It is handled once the paste is over.
void PumpPasteEvents(const QProgressDialog& progress) {
  QCoreApplication::processEvents(progress.isVisible() ? QEventLoop::AllEvents
                                                       : QEventLoop::ExcludeUserInputEvents);
}

// The display the window is on, for a connection of its own.
std::string X11Display() { return qEnvironmentVariable("DISPLAY").toStdString(); }

// The bytes Paste puts in for data of `target`: any thread.
std::optional<std::string> PastedBytes(const std::string& target, std::string data) {
  QMimeData mime;
  if (target == quelbrin::kLinesMimeType) {
    mime.setData(QString::fromLatin1(quelbrin::kLinesMimeType), QByteArray::fromStdString(data));
  } else if (target == "STRING") {
    mime.setText(QString::fromLatin1(data));
  } else {
    mime.setText(QString::fromUtf8(data));
  }
  data = std::string();
  return LineView::BytesOf(&mime);
}

// Another program's clipboard as Paste puts it in, or nothing: any thread.
std::optional<std::string> ReadOthersClipboard(const std::atomic<bool>& stop,
                                               std::atomic<std::size_t>& received) {
  quelbrin::x11::SelectionReader reader(X11Display());
  const auto target = reader.ChooseTarget(kPasteTargets, kOwnerLimit, stop);
  if (!target || target->empty()) return std::nullopt;
  auto read = reader.Read(*target, kOwnerLimit, stop, &received);
  if (!read || stop) return std::nullopt;
  return PastedBytes(*target, std::move(*read));
}
}  // namespace

bool TMainForm::ForeignClipboard() const {
  return QGuiApplication::platformName() == QLatin1String("xcb") &&
         !QApplication::clipboard()->ownsClipboard();
}

void TMainForm::RefreshClipboardState() {
  if (!ForeignClipboard()) {
    // The window's own data, or Qt's own clipboard: answered at once.
    clipboardText_ = quelbrin::OffersText(QApplication::clipboard()->mimeData());
    UpdateEditActions();
    return;
  }
  if (clipboardProbe_.valid()) {
    probeAgain_ = true;
    return;
  }
  clipboardProbe_ = std::async(std::launch::async, [this]() -> std::optional<bool> {
    std::optional<bool> text;
    {
      quelbrin::x11::SelectionReader reader(X11Display());
      const std::atomic<bool> stop{false};
      if (const auto target = reader.ChooseTarget(kPasteTargets, kProbeLimit, stop))
        text = !target->empty();
    }
    QMetaObject::invokeMethod(this, &TMainForm::ClipboardProbed, Qt::QueuedConnection);
    return text;
  });
}

void TMainForm::ClipboardProbed() {
  if (!clipboardProbe_.valid()) return;
  // No answer in time keeps what was known: an owner that is stopped may come back.
  if (const std::optional<bool> text = clipboardProbe_.get()) clipboardText_ = *text;
  UpdateEditActions();
  if (std::exchange(probeAgain_, false)) RefreshClipboardState();
}

void TMainForm::PasteInput() {
  if (pasting_ || !InputTxt->IsEditable()) return;
  pasting_ = true;
  struct Ended {
    TMainForm* form;
    ~Ended() {
      form->pasting_ = false;
      if (std::exchange(form->closeAfterPaste_, false)) {
        QTimer::singleShot(0, form, [form = form] { form->close(); });
      }
    }
  } ended{this};
  PasteProgress progress(tr("キャンセル"), this);
  std::optional<std::string> bytes;
  if (ForeignClipboard()) {
    bytes = FetchClipboard(progress, &ReadOthersClipboard);
  } else if (auto joined = quelbrin::OwnLinesJoined(QApplication::clipboard()->mimeData())) {
    // A copy of the window's own, of any size, is joined from its snapshot off this thread.
    bytes = FetchClipboard(progress, [joined = std::move(joined)](const std::atomic<bool>&,
                                                                  std::atomic<std::size_t>&) {
      return std::optional<std::string>(joined());
    });
  } else {
    bytes = LineView::BytesOf(QApplication::clipboard()->mimeData());
  }
  if (bytes && !bytes->empty() && !progress.wasCanceled())
    InsertPasted(std::move(*bytes), progress);
}

std::optional<std::string> TMainForm::FetchClipboard(PasteProgress& progress,
                                                     ClipboardReading reading) {
  using namespace std::chrono_literals;
  struct Shared {
    std::atomic<bool> stop{false};
    std::atomic<std::size_t> received{0};
  };
  const auto shared = std::make_shared<Shared>();
  progress.setLabelText(tr("クリップボードを待っています… (Esc)"));
  std::future<std::optional<std::string>> fetched = std::async(
      std::launch::async,
      [shared, read = std::move(reading)] { return read(shared->stop, shared->received); });
  std::size_t shown = 0;
  while (fetched.wait_for(10ms) != std::future_status::ready) {
    if (progress.wasCanceled()) shared->stop = true;  // the reader sees it within moments
    const std::size_t received = shared->received;
    if (received >> 20 != shown >> 20) {
      shown = received;
      progress.setLabelText(tr("クリップボードから読み込んでいます… %1 MiB (Esc)")
                                .arg(static_cast<qulonglong>(received >> 20)));
    }
    PumpPasteEvents(progress);
  }
  if (progress.wasCanceled()) return std::nullopt;
  return fetched.get();
}

void TMainForm::InsertPasted(std::string bytes, PasteProgress& progress) {
  quelbrin::RequireMemoryToPaste(
      bytes.size(), static_cast<std::uint64_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1);
  if (bytes.size() <= pasteStepBytes_) {
    InputTxt->InsertBytes(bytes);
    return;
  }
  progress.setLabelText(tr("貼り付けています… (Esc)"));
  progress.setRange(0, PasteProgress::kSteps);
  const std::string_view all = bytes;
  InputTxt->BeginPaste();
  bool keep = true;
  for (std::size_t at = 0; at < all.size();) {
    const std::size_t end = LineView::PastePartEnd(all, at, pasteStepBytes_);
    if (!InputTxt->PastePart(all.substr(at, end - at))) {
      keep = false;
      break;
    }
    at = end;
    progress.setValue(static_cast<int>(at * PasteProgress::kSteps / all.size()));
    // A step takes some milliseconds: the window answers between them.
    if (at < all.size()) PumpPasteEvents(progress);
    if (progress.wasCanceled()) {
      keep = false;
      break;
    }
  }
  InputTxt->EndPaste(keep);
}
