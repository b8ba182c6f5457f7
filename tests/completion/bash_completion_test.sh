#!/usr/bin/env bash
# The bash completions of both programs, called as bash calls them for a line typed so far,
# with bash-completion's own functions loaded as on a user's machine.
# usage: bash_completion_test.sh COMPLETION_DIR (data/completion/bash)
set -u
dir=$1
fail=0

# shellcheck disable=SC1091
. /usr/share/bash-completion/bash_completion || exit 1
. "$dir/quelbrin-decode" || exit 1
. "$dir/quelbrin" || exit 1
for program in quelbrin-decode quelbrin; do
  complete -p "$program" >/dev/null 2>&1 || { echo "no completion registered for $program" >&2; fail=1; }
done

# Outside a real completion compopt fails; here it notes what it was asked.
compopt_options=
compopt() { compopt_options+=" $*"; }

# Bash's own cut of the line into COMP_WORDS: blanks separate words, and a run of the
# characters of COMP_WORDBREAKS (= and : among them) is a word of its own. No quotes here.
complete_line() {  # complete_line LINE: the sorted offers, one line
  local line=$1 word= kind last=blank i c
  COMP_WORDS=()
  for ((i = 0; i < ${#line}; i++)); do
    c=${line:i:1}
    if [[ $c == [[:blank:]] ]]; then
      kind=blank
    elif [[ $COMP_WORDBREAKS == *"$c"* ]]; then
      kind=break
    else
      kind=word
    fi
    if [[ $kind != "$last" && $last != blank ]]; then
      COMP_WORDS+=("$word")
      word=
    fi
    [[ $kind == blank ]] || word+=$c
    last=$kind
  done
  COMP_WORDS+=("$word")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE=$line
  COMP_POINT=${#line}
  COMPREPLY=()
  compopt_options=
  local registered function
  registered=$(complete -p "${COMP_WORDS[0]}")
  function=${registered#*-F }
  function=${function%% *}
  "$function" "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  if [ ${#COMPREPLY[@]} -gt 0 ]; then
    printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd ' '
  else
    echo
  fi
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
mkdir sub
touch in.txt input2.log -- -x.txt

names='cp932 ms932 shift_jis sjis utf-8 utf8 windows-31j'
jobs=$(seq 1 "$(getconf _NPROCESSORS_ONLN)" | LC_ALL=C sort | paste -sd ' ')
# line typed so far | what is offered
cases=(
  'quelbrin-decode -|--backslash-x --codes --encoding= --filter --help --jobs= --prefer= --version --window-rules -V -c -e -h -j'
  'quelbrin-decode --enc|--encoding='
  'quelbrin-decode --tr|'
  "quelbrin-decode -e |$names"
  "quelbrin-decode --encoding |$names"
  'quelbrin-decode --encoding=s|shift_jis sjis'
  'quelbrin-decode -e ms|ms932'
  'quelbrin-decode --prefer=|euc none sjis'
  'quelbrin-decode --pref=|'
  'quelbrin-decode -c --prefer=s|sjis'
  "quelbrin-decode --jobs=|$jobs"
  "quelbrin-decode -j |$jobs"
  'quelbrin-decode i|in.txt input2.log'
  'quelbrin-decode -c --prefer=sjis i|in.txt input2.log'
  'quelbrin-decode -e cp932 i|in.txt input2.log'
  'quelbrin-decode --encoding=cp932 in.txt s|sub'
  'quelbrin-decode -- -|-x.txt'
  'quelbrin-decode --help |'
  'quelbrin -|--help --help-all --settings-path --version -V -display -h -platform -reverse -style'
  'quelbrin -st|-style'
  'quelbrin -platform |eglfs linuxfb minimal offscreen vnc wayland xcb'
  'quelbrin -platform off|offscreen'
  'quelbrin -style |Fusion Windows'
  'quelbrin i|in.txt input2.log'
  'quelbrin -platform offscreen -style Fusion i|in.txt input2.log'
  'quelbrin in.txt i|'
  'quelbrin in.txt -r|-reverse'
  'quelbrin -- -|-x.txt'
  'quelbrin -- in.txt |'
  'quelbrin --settings-path |'
)
for case in "${cases[@]}"; do
  line=${case%%|*}
  expected=${case#*|}
  actual=$(complete_line "$line")
  if [ "$actual" != "$expected" ]; then
    printf '[%s]: expected [%s], got [%s]\n' "$line" "$expected" "$actual" >&2
    fail=1
  fi
done

# An option that takes its value after "=" leaves the cursor there, no blank after it.
complete_line 'quelbrin-decode --enc' >/dev/null
[[ $compopt_options == *'-o nospace'* ]] || { echo "--encoding= is followed by a blank" >&2; fail=1; }
complete_line 'quelbrin-decode --backsl' >/dev/null
[[ $compopt_options != *nospace* ]] || { echo "--backslash-x is not followed by a blank" >&2; fail=1; }

exit $fail
