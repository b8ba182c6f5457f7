/*
 * Holds the engine's message texts and builds the error box text. MessageText picks from a
 * constant table by id and language; its views point to string literals, so they stay valid for
 * the whole program.
 */
#include "engine/errors.h"

#include <iterator>

namespace quelbrin {

namespace {

struct MessagePair {
  ByteView japanese;  // code page 932
  ByteView english;
};

// In MessageId's order.
constexpr MessagePair kMessages[] = {
    // "文字コード："
    {"\x95\xb6\x8e\x9a\x83\x52\x81\x5b\x83\x68\x81\x46", "Encoding: "},
    // "入力欄が空です。"
    {"\x93\xfc\x97\xcd\x97\x93\x82\xaa\x8b\xf3\x82\xc5\x82\xb7\x81\x42", "The input is empty."},
    // "例外の発生により、変換処理は中断されました。"
    {"\x97\xe1\x8a\x4f\x82\xcc\x94\xad\x90\xb6\x82\xc9\x82\xe6\x82\xe8\x81\x41\x95\xcf\x8a\xb7"
     "\x8f\x88\x97\x9d\x82\xcd\x92\x86\x92\x66\x82\xb3\x82\xea\x82\xdc\x82\xb5\x82\xbd\x81\x42",
     "The conversion was stopped by an error."},
    // "例外発生理由："
    {"\x97\xe1\x8a\x4f\x94\xad\x90\xb6\x97\x9d\x97\x52\x81\x46", "Reason:"},
    // "URL 表記用エンコード（%XX）文字列のエラー：位置 - "
    {"\x55\x52\x4c\x20\x95\x5c\x8b\x4c\x97\x70\x83\x47\x83\x93\x83\x52\x81\x5b\x83\x68\x81\x69"
     "\x25\x58\x58\x81\x6a\x95\xb6\x8e\x9a\x97\xf1\x82\xcc\x83\x47\x83\x89\x81\x5b\x81\x46\x88"
     "\xca\x92\x75\x20\x2d\x20",
     "Percent escape (%XX) cut short at position "},
    // "URL 表記エンコードでは許されない文字 ("
    {"\x55\x52\x4c\x20\x95\x5c\x8b\x4c\x83\x47\x83\x93\x83\x52\x81\x5b\x83\x68\x82\xc5\x82\xcd"
     "\x8b\x96\x82\xb3\x82\xea\x82\xc8\x82\xa2\x95\xb6\x8e\x9a\x20\x28",
     "Character not allowed in percent-encoded text ("},
    // ")：位置 - "
    {"\x29\x81\x46\x88\xca\x92\x75\x20\x2d\x20", ") at position "},
};
// Catches a missing entry, but not two swapped ones. It names the last id, so a message added
// after InvalidEscapeTail must be named here instead.
static_assert(std::size(kMessages) == static_cast<std::size_t>(MessageId::InvalidEscapeTail) + 1);

}  // namespace

ByteView MessageText(MessageId id, Language language) {
  const MessagePair& pair = kMessages[static_cast<std::size_t>(id)];
  return language == Language::Japanese ? pair.japanese : pair.english;
}

Bytes ErrorBoxText(ByteView message) {
  Bytes text(message);
  // Compared as unsigned: where char is signed, a byte such as 0xAA would be negative and get no
  // full stop. A text ending in "12" gets one (0x32 > 0x2E), one ending in ")" (0x29) does not.
  if (!text.empty() && Byte(text.back()) > Byte('.')) text.push_back('.');
  return text;
}

}  // namespace quelbrin
