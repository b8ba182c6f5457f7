#!/bin/sh
# Runs the built quelbrin-decode: arguments, standard streams, exit status and the locale as a
# shell sees them.
set -u
bin=$1
example=$2  # the example run: $example.input, $example.trace
fail=0
# Japanese messages and UTF-8 output unless a case says otherwise.
export LANG=ja_JP.UTF-8
unset LANGUAGE LC_ALL LC_MESSAGES LC_CTYPE
check() {  # name expected actual
  if [ "$2" != "$3" ]; then
    printf '%s: expected [%s], got [%s]\n' "$1" "$2" "$3" >&2
    fail=1
  fi
}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

# The example's trace, as every test of the run expects it.
check trace "$(cat "$example.trace")" "$("$bin" --trace <"$example.input")"

check utf-8 "q=あい" "$(printf 'q=%%E3%%81%%82%%E3%%81%%84' | "$bin" --encoding=utf-8 -)"

# The output's encoding from the locale (LC_ALL, LC_CTYPE, LANG, as setlocale reads them):
# UTF-8 when the locale's character set is UTF-8, code page 932 for C, POSIX or a locale
# that is not installed; --encoding over any of them. Each row: the bytes of "あ" and LF, the
# environment, the arguments.
# A build machine may lack the ja_JP.UTF-8 locale (a clean chroot has only C.UTF-8): then
# setlocale fails for it, as for any locale that is not installed.
if locale -a 2>/dev/null | grep -qiE '^ja_JP\.utf-?8$'; then ja_utf8=e381820a; else ja_utf8=82a00a; fi
while IFS='|' read -r want settings args; do
  [ "$want" = ja ] && want=$ja_utf8
  # shellcheck disable=SC2086  # words for env and for the command
  got=$(printf '%%E3%%81%%82' | env -i $settings "$bin" $args | od -An -tx1 | tr -d ' \n')
  check "locale [$settings] [$args]" "$want" "$got"
done <<'ROWS'
e381820a|LC_ALL=C.UTF-8|
e381820a|LC_ALL=C.utf8|
ja|LANG=ja_JP.UTF-8|
e381820a|LANG=C LC_CTYPE=C.UTF-8|
e381820a|LANG=C LC_ALL=C.UTF-8|
e381820a|LC_ALL= LANG=C.UTF-8|
82a00a|LC_ALL=C|
82a00a|LC_ALL=POSIX|
82a00a|LANG=C|
82a00a|LANG=C.UTF-8 LC_CTYPE=C|
82a00a|LANG=C.UTF-8 LC_ALL=C|
82a00a|LANG=xx_XX.UTF-8|
82a00a|LANG=C.UTF-8 LC_MESSAGES=xx_XX.UTF-8|
82a00a|LANG=ja_JP.eucJP|
82a00a||
82a00a|LC_ALL=C.UTF-8|--encoding=cp932
82a00a|LANG=ja_JP.UTF-8|-e SJIS
e381820a|LC_ALL=C|--encoding=UTF-8
e381820a|LC_ALL=C|-e utf8
ROWS
check "goal C.UTF-8" "q=あ" "$(printf 'q=%%E3%%81%%82\n' | LC_ALL=C.UTF-8 "$bin")"
check "goal C" "713d82a00a" "$(printf 'q=%%E3%%81%%82\n' | LC_ALL=C "$bin" | od -An -tx1 | tr -d ' \n')"

# The locale chooses the output's encoding and nothing else: messages (the engine's, the
# system's reasons, our own) are the same bytes under a UTF-8 locale and under C.
for args in "$dir/missing.txt" "-x" "--jobs=0" "--window-rules"; do
  for lang in ja_JP.UTF-8 C.UTF-8; do
    utf8=$(printf 'a%%G1\n%%4' | env -i LANG=$lang "$bin" "$args" 2>&1 >/dev/null)
    c=$(printf 'a%%G1\n%%4' | env -i LANG=$lang LC_CTYPE=C "$bin" "$args" 2>&1 >/dev/null)
    check "messages of [$args] under $lang and LC_CTYPE=C" "$utf8" "$c"
  done
done

printf 'a\n' | "$bin" >/dev/full 2>/dev/null
check full-output 74 $?

# Exit statuses of command lines, and where their messages go.
printf 'a%%G1\nb' >"$dir/bad.txt"        # a line error, no break at the end
printf 'c\r\nx%%4\n%%G2' >"$dir/cut.txt"  # an escape cut short on line 2
printf 'ok\n' >"$dir/ok.txt"
while read -r want args; do
  # shellcheck disable=SC2086
  (cd "$dir" && printf 'in\n' | "$bin" $args >/dev/null 2>&1)
  check "status of [$args]" "$want" $?
done <<'ROWS'
0 --help
0 -h
0 --he
0 -V
0 --version
0 -c -j2 -e utf-8 ok.txt
0 ok.txt -c
0 -
0 -- ok.txt
1 bad.txt
1 ok.txt bad.txt ok.txt
2 --window-rules cut.txt
2 --window-rules cut.txt bad.txt
64 -x
64 --codes --trace
64 --bogus ok.txt
64 -e latin1
64 --help --bogus
66 missing.txt
66 ok.txt missing.txt bad.txt
66 --window-rules cut.txt missing.txt
66 -- -c
ROWS
(cd "$dir" && "$bin" missing.txt ok.txt >/dev/full 2>/dev/null)
check "74 over 66" 74 $?

# Several files in turn: output line for line, each file's last line ended at its own end,
# and one message line for each error, "quelbrin-decode: FILE:N: MESSAGE", numbered per file.
# The system's reason is Japanese only where glibc's Japanese messages are installed.
reason=$(cd "$dir" && "$bin" missing.txt 2>&1 >/dev/null | sed 's/^quelbrin-decode: missing\.txt: //')
out=$(cd "$dir" && printf '%%41\n%%G3' | "$bin" bad.txt missing.txt - cut.txt 2>err.txt)
check "files: status" 66 $?
check "files: output" "$(printf 'a%%G1\nb\nA\n%%G3\nc\nx%%4\n%%G2')" "$out"
check "files: messages" "quelbrin-decode: bad.txt:1: URL 表記エンコードでは許されない文字 (%G1)：位置 - 2
quelbrin-decode: missing.txt: $reason
quelbrin-decode: -:2: URL 表記エンコードでは許されない文字 (%G3)：位置 - 1
quelbrin-decode: cut.txt:2: URL 表記用エンコード（%XX）文字列のエラー：位置 - 2
quelbrin-decode: cut.txt:3: URL 表記エンコードでは許されない文字 (%G2)：位置 - 1" "$(cat "$dir/err.txt")"
check "files: English messages" "quelbrin-decode: bad.txt:1: Character not allowed in percent-encoded text (%G1) at position 2
quelbrin-decode: cut.txt:2: Percent escape (%XX) cut short at position 2" \
  "$(cd "$dir" && LANG=C.UTF-8 "$bin" --window-rules bad.txt cut.txt 2>&1 >/dev/null)"

# A usage error: our two lines, in the run's language, never getopt's own.
check "usage ja" "quelbrin-decode: 不明なオプションです: -x
詳しくは \"quelbrin-decode --help\" を見てください。" "$("$bin" -cx 2>&1)"
check "usage en" "quelbrin-decode: option --jobs needs a value
Try \"quelbrin-decode --help\" for more information." "$(LANG=C "$bin" --jo 2>&1)"

check version "quelbrin-decode (Quelbrin)" "$(LANG=C "$bin" --version | head -n 1 | cut -d ' ' -f 1,2)"
check version-lines 5 "$("$bin" -V | wc -l)"

# Line for line: N lines in, N lines out, whatever the lines hold.
check line-count 4 "$(printf 'abc\n%%G1\nx%%4\n%%00%%00\n' | "$bin" 2>/dev/null | wc -l)"
check window-rules-count 2 "$(printf 'abc\n' | "$bin" --window-rules | wc -l)"

# Every line written whole: a raw NUL ends nothing in the filter (the line is decoded to its
# end and written unconverted, as a UTF-16 one is), where the window's rules stop at it; a
# decoded line break is written as it decodes. Each row: printf's format, the arguments, the
# output bytes.
while IFS='|' read -r format args want; do
  # shellcheck disable=SC2059,SC2086  # the row's format; words for the command
  got=$(printf "$format" | "$bin" $args 2>/dev/null | od -An -tx1 | tr -d ' \n')
  check "whole [$format] [$args]" "$want" "$got"
done <<'ROWS'
ab\0cd%%41\n||6162006364410a
\377\376a\0b\0\n||fffe610062000a
ab\0cd\n|-c|2d0961620063640a
a%%00b\n||6100620a
a%%0Ab\nx\n||610a620a780a
ab\0cd\n|--window-rules|61620a0a
ROWS
check "whole: an escape in error after the NUL" "quelbrin-decode: -:1: URL 表記エンコードでは許されない文字 (%G1)：位置 - 3" \
  "$(printf 'a\0%%G1\n' | "$bin" 2>&1 >/dev/null)"

# Memory: a line longer than 1 GiB, or one that the memory at hand cannot hold, ends its
# file with one message about the line and status 2, after the lines before it, and the
# next file is still converted; --trace says the same. Under a limit on the address space,
# where the reader's buffer once doubled past the limit and the command aborted. A sparse
# file makes a cheap line of 1 GiB and 1 byte.
(
  cd "$dir" || exit 1
  printf 'ok%%41\n' >ok2.txt
  truncate -s 1073741825 long.txt && printf '\n%%41\n' >>long.txt
  printf 'a%%41\n' >mid.txt && truncate -s $((5 + 300 * 1048576)) mid.txt && printf '\nb\n' >>mid.txt
) || fail=1
too_long="1073741824 バイトより長い行です"
no_memory="メモリが足りません"
limited() {  # KiB of address space, the arguments: "status|output bytes|messages"
  kib=$1
  shift
  (cd "$dir" && exec prlimit --as=$((kib * 1024)) "$bin" "$@") >"$dir/out" 2>"$dir/err"
  echo "$?|$(od -An -tx1 "$dir/out" | tr -d ' \n')|$(cat "$dir/err")"
}
# A sanitizer reserves terabytes of address space for its shadow memory, so a limit on the
# address space cannot be tried on such a build; the plain build tries it.
if [ -z "${QUELBRIN_SANITIZED:-}" ]; then
  check "memory: /dev/zero, then a file" "2|6f6b410a|quelbrin-decode: /dev/zero:1: $too_long" \
    "$(limited 2097152 /dev/zero ok2.txt)"
  check "memory: a line of 1 GiB and 1 byte" "2||quelbrin-decode: long.txt:1: $too_long" \
    "$(limited 2097152 long.txt)"
  check "memory: a line of 1 GiB and 1 byte, traced" "2|quelbrin-decode: long.txt:1: $too_long" \
    "$(limited 2097152 --trace long.txt | cut -d '|' -f 1,3)"
  check "memory: a line beyond the memory, then a file" \
    "2|61410a6f6b410a|quelbrin-decode: mid.txt:2: $no_memory" "$(limited 262144 mid.txt ok2.txt)"
  check "memory: a line beyond the memory, traced" "2|quelbrin-decode: mid.txt:2: $no_memory" \
    "$(limited 524288 --trace mid.txt | cut -d '|' -f 1,3)"
fi
rm -f "$dir/long.txt" "$dir/mid.txt"

big=$dir/big.txt
errfile=$dir/err
yes 'q=%E3%81%82%E3%81%84' | head -n 200000 >"$big"

# Threads that cannot be started, each asking for a stack as large as the stack limit beyond
# the address space left: one thread or none does the same work, where a thread refused once
# aborted the command.
"$bin" -j1 "$big" >"$dir/one.out"
[ -n "${QUELBRIN_SANITIZED:-}" ] || for kib in 900000 1500000; do
  prlimit --as=$((kib * 1024)) --stack=1024000000 "$bin" -j8 "$big" >"$dir/threads.out" 2>"$errfile"
  check "threads refused under $kib KiB: status" 0 $?
  cmp -s "$dir/one.out" "$dir/threads.out" || check "threads refused under $kib KiB: output" same differs
done

# A reader that stops early ends the command at once by SIGPIPE, silently, as it ends cat.
statusfile=$dir/status
{ "$bin" "$big" 2>"$errfile"; echo $? >"$statusfile"; } | head -c 10 >/dev/null
check broken-pipe 141 "$(cat "$statusfile")"
check broken-pipe-message "" "$(cat "$errfile")"
# An endless input: only the signal ends the command.
timeout 60 sh -c 'yes %E3%81%82 | "$1" 2>"$2" | head -n 1 >/dev/null' sh "$bin" "$errfile"
check endless-input 0 $?
check endless-input-message "" "$(cat "$errfile")"

# Messages in the run's language: the engine's, the system's reasons and our own. An English
# run writes no byte above 0x7F (these inputs and names are ASCII); a Japanese one today's.
err_file=$dir/err_file
nonascii() { LC_ALL=C tr -d '\000-\177' | wc -c; }
for lang in en_US.UTF-8 C.UTF-8; do
  for input in 'a%G1' 'b%4' ''; do
    n=$(printf '%s' "$input" | LANG=$lang "$bin" --window-rules 2>&1 >/dev/null | nonascii)
    check "$lang messages of [$input]" 0 "$n"
  done
  n=$(LANG=$lang "$bin" /nonexistent/in.txt 2>&1 | nonascii)
  check "$lang missing file" 0 "$n"
  n=$(LANG=$lang "$bin" --codes --trace 2>&1 | nonascii)
  check "$lang usage" 0 "$n"
  n=$(LANG=$lang "$bin" --help | nonascii)
  check "$lang help" 0 "$n"
done
printf 'a%%G1' | "$bin" 2>"$err_file" >/dev/null
check "ja invalid escape" "quelbrin-decode: -:1: URL 表記エンコードでは許されない文字 (%G1)：位置 - 2" \
  "$(cat "$err_file")"
check "ja empty input" "quelbrin-decode: -: 入力欄が空です。" \
  "$(printf '' | "$bin" --window-rules 2>&1 >/dev/null)"
check "LANGUAGE before LANG" "quelbrin-decode: -: The input is empty." \
  "$(printf '' | LANGUAGE=fr:en LANG=ja_JP.UTF-8 "$bin" --window-rules 2>&1 >/dev/null)"

exit $fail
