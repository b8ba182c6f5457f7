#!/bin/sh
# quelbrin-decode under GNU parallel: the input cut into pieces after line feeds,
# each piece converted by its own process, gives the same standard output as one run.
set -eu
bin=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

# A few megabytes of lines in every encoding, with errors and lines without output.
awk 'BEGIN {
  split("q=%E3%81%82%E3%81%84|%A4%A2%A4%A4|%82%A0+%83A|%1B%24B%24%22%1B%28B|%G1|plain+text|%00%00|x%4|\\x41", kinds, "|")
  for (i = 0; i < 200000; i++) printf "line %d %s\n", i, kinds[i % 9 + 1]
}' >"$dir/in.txt"

"$bin" --filter "$dir/in.txt" >"$dir/one.out" 2>/dev/null || true
# Small blocks, so that the few megabytes make several pieces.
parallel --will-cite --pipe -k --block 1M "$bin" --filter <"$dir/in.txt" >"$dir/parallel.out" 2>/dev/null || true
# And the command as it is shown to users, where --filter is the default.
parallel --will-cite --pipe -k --block 16M "$bin" <"$dir/in.txt" >"$dir/parallel16.out" 2>/dev/null || true

status=0
for out in parallel parallel16; do
  if ! cmp -s "$dir/one.out" "$dir/$out.out"; then
    echo "parallel_filter: $out output differs from one run" >&2
    status=1
  fi
done
[ -s "$dir/one.out" ] || { echo "parallel_filter: no output" >&2; status=1; }
exit $status
