/*
 * Sizes in bytes and lines become an estimated need, which CheckMemory compares with the limits at
 * that moment. The Require functions return silently when the need fits and otherwise throw an
 * Exception whose translated text gives need and room in megabytes. The Throw functions serve
 * callers whose memory has already run out: they throw whatever the new verdict says and take only
 * its numbers.
 */
#include "ui/MemoryCheck.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>
#include <optional>

#include "engine/errors.h"
#include "platform/memory_budget.h"
#include "ui/QtBytes.h"

namespace quelbrin {
namespace {

// Megabytes as the user's locale writes numbers: needs rounded up, room down, so that a
// refusal never reads as if the two were equal.
QString Megabytes(std::uint64_t bytes, bool up) {
  constexpr std::uint64_t kMB = 1'000'000;
  // 2,000,001 bytes give 3 rounded up and 2 rounded down; testing the remainder avoids the
  // overflow that adding kMB - 1 first could cause.
  const std::uint64_t mb = up ? bytes / kMB + (bytes % kMB != 0) : bytes / kMB;
  return QLocale().toString(static_cast<qulonglong>(mb));
}

QString Room(const MemoryVerdict& verdict) {
  return verdict.room ? Megabytes(*verdict.room, false)
                      : QCoreApplication::translate("MemoryCheck", "不明");
}

std::uint64_t OpenNeed(std::uint64_t bytes, std::uint64_t readBytes, std::uint64_t readLines) {
  // The size passed in can be less than what was already read, so the larger one counts.
  const std::uint64_t whole = std::max(bytes, readBytes);
  return EstimateOpen(whole, ProjectLines(whole, readBytes, readLines));
}

[[noreturn]] void ThrowOpen(const QString& path, const MemoryVerdict& verdict) {
  // All three values go into one arg call, so a path that itself contains %2 is not substituted
  // again.
  throw Exception(FromQString(
      QCoreApplication::translate(
          "MemoryCheck",
          "ファイル \"%1\" を開くには約 %2 MB のメモリが必要ですが、使えるのは %3 MB です。"
          "入力はそのままです")
          .arg(QFileInfo(path).absoluteFilePath(), Megabytes(verdict.needed, true),
               Room(verdict))));
}

[[noreturn]] void ThrowConvert(const MemoryVerdict& verdict, bool ranOut) {
  // The first text says the output was emptied, so it has to be cleared before the call, as
  // RunHost::Run does.
  const QString text =
      ranOut ? QCoreApplication::translate(
                   "MemoryCheck",
                   "変換の途中でメモリが足りなくなりました。出力には約 %1 MB が必要ですが、"
                   "使えるのは %2 MB です。出力は空にしました")
             : QCoreApplication::translate(
                   "MemoryCheck",
                   "変換には約 %1 MB のメモリが必要ですが、使えるのは %2 MB です。"
                   "入力も出力もそのままです");
  throw Exception(FromQString(text.arg(Megabytes(verdict.needed, true), Room(verdict))));
}

}  // namespace

void RequireMemoryToOpen(const QString& path, std::uint64_t bytes, std::uint64_t readBytes,
                         std::uint64_t readLines) {
  // What the reading holds already is mapped, so counted in the room's reckoning as taken.
  const std::uint64_t need = OpenNeed(bytes, readBytes, readLines);
  const std::uint64_t held = readBytes + 4 * readLines;
  // With a need of 100 MB and 30 MB held, 70 MB is checked; if the room is 50 MB, the message says
  // 100 needed and 80 available. The comparison keeps the unsigned difference from wrapping when
  // more is held than needed.
  const MemoryVerdict verdict = CheckMemory(need > held ? need - held : 0, CurrentMemoryLimits());
  if (verdict.fits) return;
  // Given back with the refusal, so there is that much more for the next try.
  std::optional<std::uint64_t> room = verdict.room;
  if (room) *room += std::min(held, UINT64_MAX - *room);
  ThrowOpen(path, {false, need, room});
}

void ThrowOpenOutOfMemory(const QString& path, std::uint64_t bytes, std::uint64_t readBytes,
                          std::uint64_t readLines) {
  ThrowOpen(path, CheckMemory(OpenNeed(bytes, readBytes, readLines), CurrentMemoryLimits()));
}

void RequireMemoryToConvert(std::uint64_t bytes, std::uint64_t lines) {
  const MemoryVerdict verdict = CheckMemory(EstimateConvert(bytes, lines), CurrentMemoryLimits());
  if (!verdict.fits) ThrowConvert(verdict, false);
}

void ThrowConvertOutOfMemory(std::uint64_t bytes, std::uint64_t lines) {
  ThrowConvert(CheckMemory(EstimateConvert(bytes, lines), CurrentMemoryLimits()), true);
}

void RequireMemoryToPaste(std::uint64_t bytes, std::uint64_t lines) {
  const std::uint64_t need = EstimatePaste(bytes, lines);
  const MemoryVerdict verdict = CheckMemory(need > bytes ? need - bytes : 0, CurrentMemoryLimits());
  if (verdict.fits) return;
  // The arrived text is given back with the refusal.
  std::optional<std::uint64_t> room = verdict.room;
  // Capped at the largest value instead of wrapping; an unknown room stays empty.
  if (room) *room += std::min(bytes, UINT64_MAX - *room);
  throw Exception(FromQString(
      QCoreApplication::translate("MemoryCheck",
                                  "貼り付けには約 %1 MB のメモリが必要ですが、使えるのは %2 MB "
                                  "です。入力はそのままです")
          .arg(Megabytes(need, true), Room({false, need, room}))));
}

QString OutOfMemoryText() {
  const MemoryVerdict verdict = CheckMemory(0, CurrentMemoryLimits());
  return QCoreApplication::translate("MemoryCheck", "メモリが足りません。使えるのは %1 MB です")
      .arg(Room(verdict));
}

}  // namespace quelbrin
