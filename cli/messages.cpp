#include "cli/messages.h"

#include <iterator>

#include "engine/cp932.h"
#include "engine/errors.h"
#include "platform/system_error.h"

namespace quelbrin::cli {

namespace {

struct TextPair {
  std::string_view english;
  std::string_view japanese;  // UTF-8, as the command writes its messages
};

// In Text's order.
constexpr TextPair kTexts[] = {
    {"Usage: quelbrin-decode [--prefer=euc|sjis|none] [--backslash-x] [--trace | --codes]\n"
     "                       [--encoding=cp932|utf-8] [--jobs=N] [--window-rules] [FILE|-]\n"
     "Percent-decodes each line of FILE (standard input when FILE is absent or \"-\"),\n"
     "detects its Japanese encoding and writes it in Shift_JIS (code page 932), line for\n"
     "line: input line N gives output line N. A line with an error is written as it came in,\n"
     "a binary line or one with a UTF-16 byte-order mark as decoded but unconverted.\n"
     "\n"
     "  --prefer=euc|sjis|none  code for lines that may be EUC-JP or Shift_JIS (default euc;\n"
     "                          none leaves them unconverted and unnamed)\n"
     "  --backslash-x           read \"\\x\" as \"%\"\n"
     "  --codes                 put the code name found and a TAB before each line\n"
     "                          (\"-\" for a line without one: empty, binary or in error)\n"
     "  --trace                 write the conversion's calls to its window instead of the lines\n"
     "                          (always under the window's rules)\n"
     "  --encoding=cp932|utf-8  encoding of the output lines (default cp932)\n"
     "  --jobs=N                convert on N threads, 1 to 1024 (default: one per CPU);\n"
     "                          the output is the same for every N\n"
     "  --window-rules          follow the window's rules instead: a line break at the end\n"
     "                          starts an empty line, an empty input is a warning, an escape\n"
     "                          cut short ends the run, and a line with an error, a binary\n"
     "                          line and one with a UTF-16 byte-order mark give no line\n"
     "  --filter                line for line (the default)\n"
     "  --help                  show this text\n"
     "  --version               show the version\n"
     "\n"
     "Messages go to standard error in UTF-8; one about a line starts with \"line N: \".\n"
     "Exit status: 0 done, 1 a warning or a line error was shown, 2 an error ended the run\n"
     "(also a line longer than 1 GiB), 64 usage error, 66 input cannot be read, 74 output\n"
     "cannot be written. A closed output pipe ends the command by SIGPIPE.\n",
     "使い方: quelbrin-decode [--prefer=euc|sjis|none] [--backslash-x] [--trace | --codes]\n"
     "                        [--encoding=cp932|utf-8] [--jobs=N] [--window-rules] [FILE|-]\n"
     "FILE (FILE がないか \"-\" のときは標準入力) の各行をパーセントデコードし、\n"
     "日本語の文字コードを判定して Shift_JIS (コードページ 932) で書き出します。入力の\n"
     "N 行目が出力の N 行目になります。エラーのある行は入力のまま、バイナリの行と UTF-16 の\n"
     "バイトオーダーマークのある行はデコードしただけで変換せずに書きます。\n"
     "\n"
     "  --prefer=euc|sjis|none  EUC-JP とも Shift_JIS とも取れる行の文字コード (既定は euc。\n"
     "                          none ではその行を変換せず、コード名も付けません)\n"
     "  --backslash-x           \"\\x\" を \"%\" として読みます\n"
     "  --codes                 各行の前に判定したコード名とタブを付けます\n"
     "                          (コード名のない空の行、バイナリの行、エラーの行には \"-\")\n"
     "  --trace                 行の代わりに、変換がウィンドウに対して行う呼び出しを書きます\n"
     "                          (常にウィンドウの規則に従います)\n"
     "  --encoding=cp932|utf-8  出力する行の文字コード (既定は cp932)\n"
     "  --jobs=N                N 本のスレッドで変換します。1 から 1024 (既定は CPU ごとに\n"
     "                          1 本)。出力はどの N でも同じです\n"
     "  --window-rules          ウィンドウの規則に従います。末尾の改行は空の行を始め、空の\n"
     "                          入力は警告になり、途中で切れたエスケープは実行を終え、\n"
     "                          エラーの行、バイナリの行、UTF-16 のバイトオーダーマークの\n"
     "                          ある行は出力しません\n"
     "  --filter                入力の 1 行に出力の 1 行 (既定)\n"
     "  --help                  この説明を表示します\n"
     "  --version               バージョンを表示します\n"
     "\n"
     "メッセージは標準エラーに UTF-8 で書きます。行についてのメッセージは \"line N: \" で\n"
     "始まります。終了ステータス: 0 完了、1 警告か行のエラーを表示した、2 エラーで実行が\n"
     "終わった (1 GiB を超える行も)、64 使い方の誤り、66 入力を読めない、74 出力を書けない。\n"
     "出力先のパイプが閉じると SIGPIPE で終わります。\n"},
    {"Try \"quelbrin-decode --help\" for more information.\n",
     "詳しくは \"quelbrin-decode --help\" を見てください。\n"},
    {"unexpected argument after FILE: {}", "FILE の後に余分な引数があります: {}"},
    {"unknown option: {}", "不明なオプションです: {}"},
    {"option {} needs a value", "オプション {} には値が必要です"},
    {"option {} takes no value", "オプション {} は値を取りません"},
    {"--jobs takes a number from 1 to 1024", "--jobs には 1 から 1024 までの数を指定します"},
    {"--prefer takes euc, sjis or none", "--prefer には euc、sjis、none のどれかを指定します"},
    {"--encoding takes cp932 or utf-8", "--encoding には cp932 か utf-8 を指定します"},
    {"--trace and --codes cannot be combined", "--trace と --codes は同時に指定できません"},
    {"--trace and --filter cannot be combined", "--trace と --filter は同時に指定できません"},
    {"--window-rules and --filter cannot be combined",
     "--window-rules と --filter は同時に指定できません"},
    {"standard input", "標準入力"},
    {"standard output", "標準出力"},
    {"longer than {} bytes", "{} バイトより長い行です"},
    {"the input has more lines than a run can take",
     "入力の行数が 1 回の実行で扱える数を超えています"},
    {"out of memory", "メモリが足りません"},
};
static_assert(std::size(kTexts) == static_cast<std::size_t>(Text::OutOfMemory) + 1);

}  // namespace

std::string TextOf(Text text, std::string_view argument) {
  const TextPair& pair = kTexts[static_cast<std::size_t>(text)];
  std::string message(MessageLanguage() == Language::Japanese ? pair.japanese : pair.english);
  if (const std::size_t at = message.find("{}"); at != std::string::npos)
    message.replace(at, 2, argument);
  return message;
}

std::string EngineMessageUtf8(std::string_view cp932Text) {
  std::string text = cp932::ToUtf8(cp932Text);
  std::size_t kept = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    text[kept++] = text[i];
  }
  text.resize(kept);
  return text;
}

std::string SystemReason(int error) { return cp932::ToUtf8(SystemErrorText(error)); }

}  // namespace quelbrin::cli
