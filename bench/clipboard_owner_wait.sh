#!/usr/bin/env bash
# How long the window keeps the user waiting while the clipboard's owner is stopped: another
# program takes the clipboard and is stopped (SIGSTOP), then the user clicks from pane to pane
# and opens the Edit and the File menu. Prints each wait (from the key to the menu on the
# screen) and the longest. Runs under its own Xvfb.
# usage: clipboard_owner_wait.sh PATH/TO/quelbrin [ROUNDS]
set -euo pipefail
program=$1
rounds=${2:-5}
unset QT_QPA_PLATFORM
if [ -z "${DISPLAY_READY:-}" ]; then
  exec env DISPLAY_READY=1 xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
fi

work=$(mktemp -d)
pid=
owner=
cleanup() {
  [ -n "$owner" ] && kill -CONT "$owner" 2>/dev/null && kill "$owner" 2>/dev/null
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
cp "$program" "$work/quelbrin"
"$work/quelbrin" &
pid=$!
window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Quelbrin$' | head -n 1)
sleep 1
xdotool windowfocus --sync "$window"

# The owner: xclip, in the foreground, keeps the clipboard until another program takes it.
echo hi | xclip -selection clipboard -quiet 2>/dev/null &
owner=$!
sleep 0.5
kill -STOP "$owner"

now() { date +%s%N; }
windows() { xdotool search --onlyvisible --class '^quelbrin$' 2>/dev/null | wc -l; }
# wait_for_more N: until more than N of the program's windows are on the screen (a menu);
# prints the milliseconds since $start.
wait_for_more() {
  while [ "$(windows)" -le "$1" ]; do
    if [ $(( ($(now) - start) / 1000000 )) -gt 30000 ]; then echo "no menu" >&2; exit 1; fi
  done
  echo $(( ($(now) - start) / 1000000 ))
}

longest=0
note() {  # note WHAT MS
  printf '%-34s %5d ms\n' "$1" "$2"
  [ "$2" -gt "$longest" ] && longest=$2
  return 0
}
before=$(windows)
for round in $(seq "$rounds"); do
  for pane in 120 270; do  # the input, then the output
    start=$(now)
    xdotool mousemove --window "$window" 200 "$pane" click 1 key alt+e
    note "round $round: click, Edit menu" "$(wait_for_more "$before")"
    xdotool key Escape Escape
    sleep 0.3
    start=$(now)
    xdotool key alt+f
    note "round $round: File menu" "$(wait_for_more "$before")"
    xdotool key Escape Escape
    sleep 0.3
  done
done
echo "longest wait: $longest ms"
