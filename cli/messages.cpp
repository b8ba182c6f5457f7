/*
 * Produces the command's message texts as UTF-8 strings by two routes. The command's own texts
 * come from a constant table indexed by the Text value, with the English or Japanese side chosen
 * at the call and the placeholder then filled in. Texts from the engine and the system arrive in
 * code page 932 and are converted instead. Nothing here adds the program name, the line number or
 * the LF after a one-line message; the caller does that when it writes. The functions share no
 * changeable state of their own, and each returns a string that the caller owns.
 */
#include "cli/messages.h"

#include <iterator>

#include "engine/cp932.h"
#include "engine/errors.h"
#include "platform/language.h"
#include "platform/system_error.h"

namespace quelbrin::cli {

namespace {

// Both views point at string literals, which live as long as the program, so a pair owns nothing
// and can be constexpr. The table fills the fields by position: English comes first.
struct TextPair {
  std::string_view english;
  std::string_view japanese;  // UTF-8, as the command writes its messages
};

// In Text's order. The usage stays within 80 columns in both languages, a wide character
// counting two.
constexpr TextPair kTexts[] = {
    {"Usage: quelbrin-decode [OPTION]... [FILE]...\n"
     "Percent-decodes each line of the FILEs, read in turn (standard input when there\n"
     "is none, and for \"-\"), detects its Japanese encoding and writes it in the\n"
     "output encoding, line for line: input line N of a FILE gives its output line N,\n"
     "unless a line decodes to line breaks of its own. A line with an error is\n"
     "written as it came in; a binary line, one with a NUL byte and one with a UTF-16\n"
     "byte-order mark are written whole, decoded but unconverted.\n"
     "\n"
     "  -e, --encoding=NAME   encoding of the output lines: utf-8 (or utf8), or code\n"
     "                        page 932: cp932 (or ms932, windows-31j, shift_jis,\n"
     "                        sjis), in any case; by default utf-8 under a UTF-8\n"
     "                        locale (LC_ALL, LC_CTYPE, LANG), cp932 otherwise\n"
     "      --prefer=CODE     code of a line that may be EUC-JP or Shift_JIS: euc\n"
     "                        (the default), sjis, or none to leave it unconverted\n"
     "      --backslash-x     read \"\\x\" as \"%\"\n"
     "  -c, --codes           put the code name found and a TAB before each line\n"
     "                        (\"-\" for a line without one: empty, unconverted or\n"
     "                        in error)\n"
     "  -j, --jobs=N          convert on N threads, 1 to 1024 (default: one per\n"
     "                        CPU); the output is the same for every N\n"
     "      --window-rules    follow the window's rules instead, each FILE a run of\n"
     "                        its own: a line break at the end starts an empty line,\n"
     "                        an empty input is a warning, an escape cut short ends\n"
     "                        the run, and a line with an error, a binary line and\n"
     "                        one with a UTF-16 byte-order mark give no line\n"
     "      --filter          line for line (the default)\n"
     "  -h, --help            show this text and exit\n"
     "  -V, --version         show the version and exit\n"
     "\n"
     "Messages go to standard error in UTF-8, one line each; one about a line reads\n"
     "\"quelbrin-decode: FILE:N: MESSAGE\" (\"-\" for standard input).\n"
     "Exit status: 0 done, 1 a warning or a line error was shown, 2 an error ended a\n"
     "run (also a line longer than {}, or one that memory cannot hold), 64 usage\n"
     "error, 66 an input cannot be read, 74 the output cannot be written; with\n"
     "several FILEs the worst of them, in the order 74, 66, 2, 1, 0. A closed output\n"
     "pipe ends the command by SIGPIPE.\n",
     "使い方: quelbrin-decode [オプション]... [FILE]...\n"
     "FILE を順に読み (FILE がないときと \"-\" は標準入力)、各行をパーセントデコード\n"
     "して日本語の文字コードを判定し、出力の文字コードで書き出します。FILE の入力の\n"
     "N 行目が出力の N 行目になります (デコードして改行を含む行は、その改行で行が\n"
     "分かれます)。エラーのある行は入力のまま、バイナリの行、NUL バイトのある行、\n"
     "UTF-16 のバイトオーダーマークのある行は行全体をデコードし、変換せずに書きます。\n"
     "\n"
     "  -e, --encoding=NAME   出力する行の文字コード: utf-8 (utf8 も可) か、コード\n"
     "                        ページ 932 の cp932 (ms932、windows-31j、shift_jis、\n"
     "                        sjis も可)。大文字と小文字は区別しません。既定は\n"
     "                        UTF-8 のロケール (LC_ALL、LC_CTYPE、LANG) では utf-8、\n"
     "                        それ以外では cp932\n"
     "      --prefer=CODE     EUC-JP とも Shift_JIS とも取れる行の文字コード: euc\n"
     "                        (既定)、sjis、または変換しない none\n"
     "      --backslash-x     \"\\x\" を \"%\" として読みます\n"
     "  -c, --codes           各行の前に判定したコード名とタブを付けます (コード名\n"
     "                        のない空の行、変換しない行、エラーの行には \"-\")\n"
     "  -j, --jobs=N          N 本のスレッドで変換します。1 から 1024 (既定は CPU\n"
     "                        ごとに 1 本)。出力はどの N でも同じです\n"
     "      --window-rules    ウィンドウの規則に従います (FILE ごとに 1 回の実行)。\n"
     "                        末尾の改行は空の行を始め、空の入力は警告になり、途中\n"
     "                        で切れたエスケープは実行を終え、エラーの行、バイナリ\n"
     "                        の行、UTF-16 のバイトオーダーマークのある行は出力\n"
     "                        しません\n"
     "      --filter          入力の 1 行に出力の 1 行 (既定)\n"
     "  -h, --help            この説明を表示して終了します\n"
     "  -V, --version         バージョンを表示して終了します\n"
     "\n"
     "メッセージは標準エラーに UTF-8 で 1 行ずつ書きます。行についてのメッセージは\n"
     "\"quelbrin-decode: FILE:N: メッセージ\" の形です (\"-\" は標準入力)。\n"
     "終了ステータス: 0 完了、1 警告か行のエラーを表示した、2 エラーで実行が終わった\n"
     "({} を超える行、メモリに収まらない行も)、64 使い方の誤り、\n"
     "66 入力を読めない、74 出力を書けない。FILE が複数のときは 74、66、2、1、0\n"
     "の順に重いほうを返します。出力先のパイプが閉じると SIGPIPE で終わります。\n"},
    {"Try \"quelbrin-decode --help\" for more information.\n",
     "詳しくは \"quelbrin-decode --help\" を見てください。\n"},
    {"unknown option: {}", "不明なオプションです: {}"},
    {"option {} needs a value", "オプション {} には値が必要です"},
    {"option {} takes no value", "オプション {} は値を取りません"},
    {"--jobs takes a number from 1 to 1024", "--jobs には 1 から 1024 までの数を指定します"},
    {"--prefer takes euc, sjis or none", "--prefer には euc、sjis、none のどれかを指定します"},
    {"--encoding takes utf-8 (utf8) or cp932 (ms932, windows-31j, shift_jis, sjis)",
     "--encoding には utf-8 (utf8) か cp932 (ms932、windows-31j、shift_jis、sjis) を指定します"},
    {"--trace and --codes cannot be combined", "--trace と --codes は同時に指定できません"},
    {"--trace and --filter cannot be combined", "--trace と --filter は同時に指定できません"},
    {"--window-rules and --filter cannot be combined",
     "--window-rules と --filter は同時に指定できません"},
    {"standard output", "標準出力"},
    {"longer than {} bytes", "{} バイトより長い行です"},
    {"the input has more lines than a run can take",
     "入力の行数が 1 回の実行で扱える数を超えています"},
    {"out of memory", "メモリが足りません"},
    {"License MIT: the Expat licence, see /usr/share/doc/quelbrin-decode/copyright.\n"
     "This is free software: you are free to change and redistribute it.\n"
     "There is NO WARRANTY, to the extent permitted by law.\n",
     "ライセンス MIT: Expat ライセンス。/usr/share/doc/quelbrin-decode/copyright を見てください。\n"
     "これはフリーソフトウェアです。自由に変更し、再配布できます。\n"
     "法律の許す範囲で、一切の保証はありません。\n"},
};
// Holds the table to one pair for each Text value, so that no lookup runs past its end. It counts
// from VersionLicence, which therefore has to stay the last enumerator. It compares counts only:
// two pairs in the wrong order still compile and swap their messages.
static_assert(std::size(kTexts) == static_cast<std::size_t>(Text::VersionLicence) + 1);

}  // namespace

std::string TextOf(Text text, std::string_view argument) {
  // The enumerators count up from 0 without gaps, so the value is the index: LineTooLong is 12 and
  // picks the thirteenth pair. There is no range check at run time.
  const TextPair& pair = kTexts[static_cast<std::size_t>(text)];
  // The views are constant, so the text is copied into a string that can be edited. Any language
  // but Japanese gets the English side.
  std::string message(MessageLanguage() == Language::Japanese ? pair.japanese : pair.english);
  // Only the first "{}" is replaced, and the search is not repeated, so braces inside the argument
  // survive: UnknownOption with "--{}" gives "unknown option: --{}". With an empty argument the
  // placeholder just disappears, and a text without one ignores the argument.
  if (const std::size_t at = message.find("{}"); at != std::string::npos)
    message.replace(at, 2, argument);
  return message;
}

// Converts first, then closes the gaps in place, so no second string is needed. A CR byte in UTF-8
// is always a character of its own, so dropping one cannot split a wide character.
std::string EngineMessageUtf8(std::string_view cp932Text) {
  std::string text = cp932::ToUtf8(cp932Text);
  std::size_t kept = 0;
  // `kept` never passes `i`, so no byte is overwritten before it is read. For "a", CR, LF, "b" the
  // CR is skipped, LF moves to index 1 and "b" to index 2, and `kept` ends at 3.
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Only a CR directly before an LF goes; a lone one, or one at the very end, stays. The bound
    // is tested before the next byte is looked at.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    text[kept++] = text[i];
  }
  // Cuts off the stale bytes left behind the moved ones; an empty text stays empty.
  text.resize(kept);
  return text;
}

// Line breaks are not touched here, unlike in EngineMessageUtf8. StreamDecode passes the positive
// errno value that Run took from a negative read count.
std::string SystemReason(int error) { return cp932::ToUtf8(SystemErrorText(error)); }

}  // namespace quelbrin::cli
