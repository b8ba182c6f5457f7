/*
 * Builds the texts of file errors as code page 932 bytes, in Japanese or English as
 * MessageLanguage answers at the time of the call. Paths, reasons and key names are inserted
 * unconverted, so callers must pass them in code page 932 already. The functions only return the
 * text; raising an exception with it is left to the caller.
 */
#include "platform/file_errors.h"

#include <string>

#include "engine/jconvex.h"
#include "platform/language.h"
#include "text/input_limits.h"

namespace quelbrin {

namespace {

// Both tails start with a space because they are appended directly to the reason.
constexpr ByteView kCannotOpenTail =
    " \x82\xcd\x8a\x4a\x82\xaf\x82\xdc\x82\xb9\x82\xf1";  // は開けません
constexpr ByteView kCannotCreateTail =
    " \x82\xf0\x8d\xec\x90\xac\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1";  // を作成できません

bool Japanese() { return MessageLanguage() == Language::Japanese; }

}  // namespace

Bytes FileErrorMessage(ByteView path, ByteView reason, FileAction action) {
  Bytes message;
  if (Japanese()) {
    message = "\x83\x74\x83\x40\x83\x43\x83\x8b \"";  // ファイル
    message += path;
    message += "\". ";
    message += reason;
    message += action == FileAction::Open ? kCannotOpenTail : kCannotCreateTail;
  } else {
    message = action == FileAction::Open ? "Cannot open file \"" : "Cannot create file \"";
    message += path;
    message += "\": ";
    message += reason;
  }
  return message;
}

Bytes CannotWriteMessage(ByteView path) {
  if (!Japanese()) return "Cannot write to " + Bytes(path);
  // " に書き込めません"
  return Bytes(path) + " \x82\xc9\x8f\x91\x82\xab\x8d\x9e\x82\xdf\x82\xdc\x82\xb9\x82\xf1";
}

Bytes SettingsBusyMessage(ByteView path, ByteView keys) {
  if (!Japanese()) {
    return "The settings file " + Bytes(path) +
           " is in use by another program; these settings were not written: " + Bytes(keys);
  }
  // Only the UTF-8 literal is converted: path and keys are already code page 932, and a second
  // conversion would garble them.
  return Bytes(path) +
         Utf8ToSjis(" は他のプログラムが使用中のため、次の設定を書き込めませんでした: ") +
         Bytes(keys);
}

Bytes SettingsSizeLimitMessage(ByteView path, std::uint64_t limit) {
  const std::string size = LimitUnits(limit);
  if (!Japanese()) {
    return "The settings file " + Bytes(path) + " is at its size limit of " + size +
           "; nothing was written to it";
  }
  return Bytes(path) + Utf8ToSjis(" はサイズの上限 " + size + " に達しているため、書き込めません");
}

}  // namespace quelbrin
