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

# A reader that stops early: the broken pipe is an output failure (74), not a signal.
big=$(mktemp)
yes 'q=%E3%81%82%E3%81%84' | head -n 200000 >"$big"
statusfile=$(mktemp)
{ "$bin" "$big" 2>/dev/null; echo $? >"$statusfile"; } | head -c 10 >/dev/null
status=$(cat "$statusfile")
rm -f "$big" "$statusfile"
check broken-pipe 74 "$status"

exit $fail
