#!/bin/sh
# scripts/include_cycles over small trees: a header and a source of another pair that include
# each other's pair make a cycle, as do three headers in a ring; a chain does not. Then the
# project itself, which must have none.
set -u
script=$1
project=$2
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
failed=0

expect() {  # expect STATUS OUTPUT: runs the script over $tree
  out=$("$script" "$tree")
  status=$?
  if [ "$status" != "$1" ] || [ "$out" != "$2" ]; then
    printf 'over %s: status %s, output "%s"; expected %s, "%s"\n' "$3" "$status" "$out" "$1" "$2"
    failed=1
  fi
}

mkdir -p "$tree/ui" "$tree/text"
printf '#include "ui/b.h"\n' > "$tree/ui/a.h"
printf '#include "ui/a.h"\n' > "$tree/ui/b.cpp"
printf '\n' > "$tree/ui/b.h"
expect 1 'ui/a -> ui/b -> ui/a' 'a pair whose source includes the other'

rm "$tree/ui/b.cpp"
printf '#include "c.h"\n' > "$tree/text/x.h"
printf '#include "text/y.h"\n' > "$tree/text/c.h"
printf '\n' > "$tree/text/y.h"
printf '#include "../text/x.h"\n' > "$tree/text/y.cpp"
expect 1 'text/c -> text/y -> text/x -> text/c' 'a ring of three, by relative and rooted paths'

rm "$tree/text/y.cpp"
expect 0 '' 'a chain'

out=$("$script" "$project")
if [ $? != 0 ]; then
  printf 'the project has include cycles:\n%s\n' "$out"
  failed=1
fi
exit $failed
