#!/bin/sh
# Runs the built quelbrin-decode: arguments, standard streams and exit status as a shell sees them.
set -u
bin=$1
example=$2  # the example run: $example.input, $example.trace
fail=0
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

exit $fail
