#!/usr/bin/env bash
# Drives the real program like a user under Xvfb: type a percent-encoded Japanese line,
# convert with Ctrl+Enter, copy from both editors by keyboard (the Edit menu by its keys,
# a selection made with the keys in the read-only output), save the result, exit through
# the menu; then checks the clipboard, the saved bytes and the settings file the window
# wrote. Leaves a screenshot beside it.
# usage: window_e2e.sh PATH/TO/quelbrin ARTIFACT_DIR
set -euo pipefail
program=$1
artifacts=$2
mkdir -p "$artifacts"

if [ -z "${DISPLAY_READY:-}" ]; then
  exec env DISPLAY_READY=1 xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
fi

work=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT
cp "$program" "$work/quelbrin"   # the settings file lives beside the executable
saved="$work/out.txt"

fail() { echo "FAIL: $*" >&2; exit 1; }

"$work/quelbrin" &
pid=$!
window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Quelbrin$' | head -n 1) || fail "no window"
sleep 1
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"

xdotool type --delay 20 'q=%E3%81%82%E3%81%84'
xdotool key ctrl+Return
sleep 1
import -window root "$artifacts/window.png" || echo "note: no screenshot taken"

clipboard() { xclip -selection clipboard -o 2>/dev/null || true; }

# The Edit menu from the keyboard serves the editor the user was typing in.
xdotool key shift+Home
xdotool key alt+e
sleep 0.5
xdotool key c
sleep 0.5
[ "$(clipboard)" = 'q=%E3%81%82%E3%81%84' ] || fail "Alt+E, C copied '$(clipboard)' from the input"

# The output takes a caret and a keyboard selection, and no typing.
xdotool mousemove --window "$window" 200 270 click 1
sleep 0.3
xdotool key ctrl+End shift+Home
xdotool type --delay 20 'zz'
xdotool key ctrl+c
sleep 0.5
[ "$(clipboard)" = 'q=あい' ] || fail "the output's keyboard selection copied '$(clipboard)'"

# Save As: the file dialog takes a full path in its name field.
xdotool key ctrl+s
sleep 2
xdotool type --delay 10 "$saved"
xdotool key Return
for _ in $(seq 50); do [ -f "$saved" ] && break; sleep 0.2; done
[ -f "$saved" ] || fail "the output was not saved"

# Without a window manager the focus does not come back by itself after a dialog.
xdotool windowfocus --sync "$window"
sleep 0.5
xdotool key alt+f
sleep 0.5
xdotool key x
for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
kill -0 "$pid" 2>/dev/null && fail "the program did not exit"
wait "$pid" || fail "the program exited with an error"

expected=$(printf 'q=\x82\xa0\x82\xa2' | od -An -tx1)
actual=$(od -An -tx1 < "$saved")
[ "$actual" = "$expected" ] || fail "saved bytes: $actual, expected: $expected"

ini="$work/quelbrin.ini"
[ -f "$ini" ] || fail "no settings file written on closing"
cp "$ini" "$artifacts/quelbrin.ini"
for key in Top Left Height Width Splitter; do
  grep -qE "^$key=-?[0-9]+"$'\r'"?$" "$ini" || fail "settings file lacks $key"
done
head -n 1 "$ini" | grep -q '^\[Form\]' || fail "settings file does not start with [Form]"
echo "1 passed, 0 failed"
