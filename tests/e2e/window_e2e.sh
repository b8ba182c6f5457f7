#!/usr/bin/env bash
# Drives the real program like a user under Xvfb: type a percent-encoded Japanese line,
# convert with Ctrl+Enter, copy from both editors by keyboard (the Edit menu by its keys,
# a selection made with the keys in the read-only output), save the result, exit through
# the menu; then checks the clipboard, the saved bytes and the settings file the window
# wrote. Leaves a screenshot beside it. Then the command line: --help and --version without a
# display, a file given to open (its name not UTF-8 too), a missing one, one there is no memory
# for, too many, --settings-path, and closing (by Ctrl+Q) when the settings cannot be written.
# Between them, Paste from another program's clipboard, its owner stopped and running.
# usage: window_e2e.sh PATH/TO/quelbrin ARTIFACT_DIR
set -euo pipefail
program=$1
artifacts=$2
mkdir -p "$artifacts"
# The real window on the X display, whatever platform the caller's widget tests use.
unset QT_QPA_PLATFORM
# The window in the language its texts are written in, Japanese, whatever the caller's.
export LANG=ja_JP.UTF-8
unset LANGUAGE LC_ALL LC_MESSAGES

if [ -z "${DISPLAY_READY:-}" ]; then
  # Help and version need no display.
  for option in --help --version; do
    out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$program" $option) ||
      { echo "FAIL: $option without a display: exit status $?" >&2; exit 1; }
    case $option in
      --help) [[ $out == 使い方:*--settings-path* ]] &&
        [[ $(env -u DISPLAY -u WAYLAND_DISPLAY LANG=C.UTF-8 "$program" --help) == Usage:* ]] ;;
      --version) [[ ${out%%$'\n'*} =~ ^quelbrin\ \(Quelbrin\)\ [0-9]+(\.[0-9]+)+$ ]] ;;
    esac || { echo "FAIL: $option printed: $out" >&2; exit 1; }
  done
  exec env DISPLAY_READY=1 xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
fi

work=$(mktemp -d)
pid=
owner=  # a clipboard owner of another program's, perhaps stopped
trap '[ -n "$owner" ] && kill -CONT "$owner" 2>/dev/null && kill "$owner" 2>/dev/null
[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
cp "$program" "$work/quelbrin"   # the settings file lives beside the executable
saved="$work/out.txt"

fail() { echo "FAIL: $*" >&2; exit 1; }
wait_window() {  # the main window of the program just started, focused
  window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Quelbrin$' | head -n 1) || fail "no window"
  sleep 1
  xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
}
save_as() {  # save_as WHAT: Save As to $saved, typed as a full path into the dialog's name field
  xdotool key ctrl+s
  sleep 2
  xdotool type --delay 10 "$saved"
  xdotool key Return
  for _ in $(seq 50); do [ -f "$saved" ] && break; sleep 0.2; done
  [ -f "$saved" ] || fail "$1 was not saved"
}

"$work/quelbrin" &
pid=$!
wait_window
# The window's class is the one its menu entry names (StartupWMClass).
xdotool search --class '^quelbrin$' | grep -qx "$window" || fail "the window's class is not quelbrin"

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

save_as "the output"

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
grep -q '^\[Form\]'$'\r''$' "$ini" || fail "settings file lacks [Form]"
# Save As stored its encoding, the default Shift_JIS, on OK.
grep -q '^SaveUTF8=0'$'\r''$' "$ini" || fail "settings file lacks SaveUTF8=0"

# ---- The command line ----

exit_by_menu() {
  xdotool windowfocus --sync "$window"
  sleep 0.5
  xdotool key alt+f
  sleep 0.5
  xdotool key x
}
wait_exit() {  # wait_exit WHAT: the program ends by itself, successfully
  for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
  kill -0 "$pid" 2>/dev/null && fail "$1: the program did not exit"
  wait "$pid" || fail "$1: the program exited with an error"
  pid=
}
boxes() { xdotool search --onlyvisible --name '^Quelbrin$' 2>/dev/null | wc -l; }
answer_box() {  # OK in the message box that came up last (its window is the newest)
  sleep 0.5
  box=$(xdotool search --onlyvisible --name '^Quelbrin$' | tail -n 1)
  xdotool windowactivate --sync "$box" 2>/dev/null || xdotool windowfocus --sync "$box"
  xdotool key Return
}

[ "$("$work/quelbrin" --settings-path)" = "$work/quelbrin.ini" ] || fail "--settings-path names another file"

status=0
"$work/quelbrin" "$work/a.txt" "$work/b.txt" 2>"$work/usage.txt" || status=$?
[ "$status" = 64 ] || fail "two files: exit status $status, expected 64"
[ "$(tail -n 1 "$work/usage.txt")" = '詳しくは "quelbrin --help" を見てください。' ] ||
  fail "two files: no hint to --help"
status=0
"$work/quelbrin" --bogus 2>"$work/usage.txt" || status=$?
[ "$status" = 64 ] || fail "an unknown option: exit status $status, expected 64"

# A file given on the command line is opened as Open opens it: convert and save it.
printf '%%41\r\nq=%%E3%%81%%82%%E3%%81%%84\r\n' > "$work/in.txt"
rm -f "$saved"
"$work/quelbrin" "$work/in.txt" &
pid=$!
wait_window
xdotool key ctrl+Return
sleep 1
save_as "the output of the opened file"
exit_by_menu
wait_exit "file argument"
expected=$(printf 'A\r\nq=\x82\xa0\x82\xa2\r\n' | od -An -tx1)
actual=$(od -An -tx1 < "$saved")
[ "$actual" = "$expected" ] || fail "file argument: saved bytes: $actual, expected: $expected"

# A name that is not UTF-8 is opened by its bytes, not by the locale's reading of them.
printf '%%42\r\n' > "$work/bad"$'\xff'"name.txt"
rm -f "$saved"
"$work/quelbrin" "$work/bad"$'\xff'"name.txt" &
pid=$!
wait_window
[ "$(boxes)" -eq 1 ] || fail "a name that is not UTF-8: a box came up"
xdotool key ctrl+Return
sleep 1
save_as "the output of the file whose name is not UTF-8"
exit_by_menu
wait_exit "a name that is not UTF-8"
[ "$(od -An -tx1 < "$saved")" = "$(printf 'B\r\n' | od -An -tx1)" ] ||
  fail "a name that is not UTF-8: the output is '$(cat "$saved")', expected 'B'"

# ---- Another program's clipboard ----
# An owner that is stopped costs nothing until Paste asks it: the menus open at once (Qt's own
# clipboard waited seconds for it at every focus change); Paste says it is waiting after half a
# second, and Escape gives it up with the input as it was. A live owner's text is pasted.
windows() { xdotool search --onlyvisible --class '^quelbrin$' 2>/dev/null | wc -l; }
ms_until_more() {  # ms_until_more N LIMIT: until more than N windows show; prints the ms taken
  local start ms
  start=$(date +%s%N)
  while [ "$(windows)" -le "$1" ]; do
    ms=$((($(date +%s%N) - start) / 1000000))
    [ "$ms" -gt "$2" ] && { echo "$ms"; return 1; }
    sleep 0.02
  done
  echo $((($(date +%s%N) - start) / 1000000))
}
take_clipboard() {  # take_clipboard TEXT: a program of its own owns the clipboard with TEXT
  printf '%s' "$1" | xclip -selection clipboard -quiet 2>/dev/null &
  owner=$!
  sleep 0.5
}
drop_clipboard() {  # the owner may have ended already: xclip ends on a requestor gone
  kill -CONT "$owner" 2>/dev/null || true
  kill "$owner" 2>/dev/null || true
  wait "$owner" 2>/dev/null || true
  owner=
}
rm -f "$saved"
"$work/quelbrin" &
pid=$!
wait_window
xdotool type --delay 20 'ab'
take_clipboard 'not pasted'
kill -STOP "$owner"
one=$(windows)
# The limit is generous for a busy machine: bench/clipboard_owner_wait.sh measures the wait.
for pane in 270 120; do  # the output, then the input: the focus changes, then the Edit menu
  xdotool mousemove --window "$window" 200 "$pane" click 1 key alt+e
  ms=$(ms_until_more "$one" 1500) || fail "the Edit menu took $ms ms with the owner stopped"
  xdotool key Escape Escape
  sleep 0.3
done
xdotool key ctrl+End ctrl+v
ms=$(ms_until_more "$one" 5000) || fail "Paste showed no wait for a stopped owner"
[ "$ms" -ge 400 ] || fail "Paste's wait showed after $ms ms, before half a second"
# Without a window manager the wait's dialog may come up without the focus.
dialog=$(xdotool search --onlyvisible --class '^quelbrin$' | grep -vx "$window" | tail -n 1)
xdotool windowfocus --sync "$dialog"
xdotool key Escape
sleep 0.5
[ "$(windows)" -eq "$one" ] || fail "Escape left Paste's wait on the screen"
drop_clipboard
xdotool windowfocus --sync "$window"
take_clipboard '%41'
xdotool key ctrl+End ctrl+v
sleep 1
drop_clipboard
xdotool key ctrl+Return
sleep 1
save_as "the output after the pastes"
exit_by_menu
wait_exit "pastes"
[ "$(od -An -tx1 < "$saved")" = "$(printf 'abA' | od -An -tx1)" ] ||
  fail "after the pastes the output is '$(cat "$saved")', expected 'abA'"

# A missing file: Open's error box over the window, then the window goes on.
"$work/quelbrin" "$work/missing.txt" &
pid=$!
wait_window
for _ in $(seq 25); do [ "$(boxes)" -ge 2 ] && break; sleep 0.2; done
[ "$(boxes)" -ge 2 ] || fail "missing file: no error box"
answer_box
sleep 0.5
exit_by_menu
wait_exit "missing file"

# A file there is no memory for, under a 1 GiB address-space limit (a sanitizer's shadow memory
# alone needs more): Open refuses it before reading, in a box that says how much it needs and
# how much there is (its text selected with a click and Ctrl+A, and copied), and the window
# goes on and ends normally.
if [ -z "${QUELBRIN_SANITIZED:-}" ]; then
  truncate -s 1G "$work/huge.txt"  # sparse: no disk space taken
  (ulimit -v 1048576 && exec "$work/quelbrin" "$work/huge.txt") &
  pid=$!
  wait_window
  for _ in $(seq 25); do [ "$(boxes)" -ge 2 ] && break; sleep 0.2; done
  [ "$(boxes)" -ge 2 ] || fail "no memory: no error box"
  # The box is the smaller of the two windows (the window may have been found as the box).
  box=$(for w in $(xdotool search --onlyvisible --name '^Quelbrin$'); do
    eval "$(xdotool getwindowgeometry --shell "$w")"
    echo "$((WIDTH * HEIGHT)) $w"
  done | sort -n | head -n 1 | cut -d ' ' -f 2)
  xdotool windowfocus --sync "$box"
  xdotool mousemove --window "$box" 200 20 click 1
  sleep 0.3
  xdotool key ctrl+a ctrl+c
  sleep 0.5
  text=$(clipboard)
  said='huge\.txt" を開くには約 ([0-9,]+) MB のメモリが必要ですが、使えるのは ([0-9,]+) MB'
  if ! [[ $text =~ $said ]]; then
    import -window root "$artifacts/no-memory.png" || true
    fail "no memory: the box said '$text'"
  fi
  needed=${BASH_REMATCH[1]//,/}
  room=${BASH_REMATCH[2]//,/}
  ((needed >= 1073 && needed > room)) || fail "no memory: needs $needed MB, has $room MB"
  answer_box
  sleep 0.5
  xdotool windowfocus --sync "$window"
  xdotool type --delay 20 'q=%E3%81%82'
  xdotool key shift+Home ctrl+c
  sleep 0.5
  [ "$(clipboard)" = 'q=%E3%81%82' ] || fail "no memory: the window took no typing after the box"
  exit_by_menu
  wait_exit "no memory"
fi

# Settings that cannot be written: the error box, then the window closes all the same.
rm -f "$work/quelbrin.ini"
mkdir "$work/quelbrin.ini"
"$work/quelbrin" &
pid=$!
wait_window
xdotool key ctrl+q
# The window is still there under the box while the close waits for it.
for _ in $(seq 25); do [ "$(boxes)" -ge 2 ] && break; sleep 0.2; done
[ "$(boxes)" -ge 2 ] || fail "unwritable settings: no error box"
answer_box
wait_exit "unwritable settings"
echo "1 passed, 0 failed"
