#!/bin/sh
# Runs the built quelbrin-decode: arguments, standard streams and exit status as a shell sees them.
set -u
bin=$1
example=$2  # the example run: $example.input, $example.trace
fail=0
# Today's messages unless a case says otherwise: a Japanese run.
export LANG=ja_JP.UTF-8
unset LANGUAGE LC_ALL LC_MESSAGES
check() {  # name expected actual
  if [ "$2" != "$3" ]; then
    printf '%s: expected [%s], got [%s]\n' "$1" "$2" "$3" >&2
    fail=1
  fi
}

# The example's trace, as every test of the run expects it.
check trace "$(cat "$example.trace")" "$("$bin" --trace <"$example.input")"

check utf-8 "q=あい" "$(printf 'q=%%E3%%81%%82%%E3%%81%%84' | "$bin" --encoding=utf-8 -)"

printf 'a\n' | "$bin" >/dev/full 2>/dev/null
check full-output 74 $?

"$bin" --codes --trace </dev/null >/dev/null 2>&1
check usage 64 $?

"$bin" --help >/dev/null
check help 0 $?

"$bin" --version >/dev/null
check version 0 $?

# Line for line: N lines in, N lines out, whatever the lines hold.
check line-count 4 "$(printf 'abc\n%%G1\nx%%4\n%%00%%00\n' | "$bin" 2>/dev/null | wc -l)"
check window-rules-count 2 "$(printf 'abc\n' | "$bin" --window-rules | wc -l)"

# A reader that stops early ends the command at once by SIGPIPE, silently, as it ends cat.
big=$(mktemp)
yes 'q=%E3%81%82%E3%81%84' | head -n 200000 >"$big"
statusfile=$(mktemp)
errfile=$(mktemp)
{ "$bin" "$big" 2>"$errfile"; echo $? >"$statusfile"; } | head -c 10 >/dev/null
check broken-pipe 141 "$(cat "$statusfile")"
check broken-pipe-message "" "$(cat "$errfile")"
# An endless input: only the signal ends the command.
timeout 60 sh -c 'yes %E3%81%82 | "$1" 2>"$2" | head -n 1 >/dev/null' sh "$bin" "$errfile"
check endless-input 0 $?
check endless-input-message "" "$(cat "$errfile")"
rm -f "$big" "$statusfile" "$errfile"

# Messages in the run's language: the engine's, the system's reasons and our own. An English
# run writes no byte above 0x7F (these inputs and names are ASCII); a Japanese one today's.
err_file=$(mktemp)
trap 'rm -f "$err_file"' EXIT
nonascii() { LC_ALL=C tr -d '\000-\177' | wc -c; }
for lang in en_US.UTF-8 C.UTF-8; do
  for input in 'a%G1' 'b%4' ''; do
    n=$(printf '%s' "$input" | LANG=$lang "$bin" 2>&1 >/dev/null | nonascii)
    check "$lang messages of [$input]" 0 "$n"
  done
  n=$(LANG=$lang "$bin" /nonexistent/in.txt 2>&1 | nonascii)
  check "$lang missing file" 0 "$n"
  n=$(LANG=$lang "$bin" --codes --trace 2>&1 | nonascii)
  check "$lang usage" 0 "$n"
done
printf 'a%%G1' | "$bin" 2>"$err_file" >/dev/null
grep -qF 'line 1: 例外の発生により、変換処理は中断されました。' "$err_file" &&
  grep -qF '[ URL 表記エンコードでは許されない文字 (%G1)：位置 - 2 ]' "$err_file" ||
  check "ja invalid escape" "today's message" "$(cat "$err_file")"
check "ja empty input" "入力欄が空です。" "$(printf '' | "$bin" --window-rules 2>&1 >/dev/null)"
check "LANGUAGE before LANG" "The input is empty." \
  "$(printf '' | LANGUAGE=fr:en LANG=ja_JP.UTF-8 "$bin" --window-rules 2>&1 >/dev/null)"

exit $fail
