#!/usr/bin/env zsh
# The zsh completions of both programs: loaded by compinit from their folder as zsh loads
# them from its fpath, and asked for a line typed so far in an interactive zsh on a
# pseudo-terminal, which reports what the completion system offered.
# usage: zsh_completion_test.zsh COMPLETION_DIR (data/completion/zsh)
emulate -L zsh
setopt err_return no_unset
dir=${1:A}
integer fail=0

for file in $dir/_*; do
  zsh -n $file || { print -u2 "$file: not zsh"; fail=1 }
  [[ $(head -n 1 $file) == "#compdef ${file:t:s/_/}" ]] ||
    { print -u2 "$file: its first line does not name its program"; fail=1 }
done

zmodload zsh/zpty
work=$(mktemp -d)
trap 'rm -rf $work' EXIT
mkdir $work/files $work/files/sub
touch $work/files/{in.txt,input2.log,-x.txt}
matches=$work/matches

# Every match the functions add goes to $matches; the completion ends by touching
# $matches.done, and inserts and lists nothing.
complete_line() {  # complete_line LINE: the sorted offers, one line
  rm -f $matches $matches.done
  zpty shell zsh -f -i
  zpty -w shell "PS1=''; fpath=(${(q)dir} \$fpath); autoload -Uz compinit; compinit -u -D"
  zpty -w shell 'compadd() {
    if [[ ${@[1,(i)(-|--)]} == *-(O|A|D)\ * ]]; then builtin compadd "$@"; return; fi
    local -a hits; builtin compadd -A hits "$@"
    (( $#hits )) && print -rl -- $hits >>'${(q)matches}'
    builtin compadd "$@"
  }'
  zpty -w shell "_test_done() { compstate[insert]=''; compstate[list]=''; : >${(q)matches}.done }"
  zpty -w shell "comppostfuncs=(_test_done); bindkey '^I' complete-word; cd ${(q)work}/files"
  zpty -w -n shell "$1"$'\t'
  integer tries
  while [[ ! -e $matches.done ]] && (( tries++ < 300 )); do sleep 0.1; done
  zpty -d shell
  [[ -e $matches.done ]] || { print "no completion"; return }
  [[ -e $matches ]] && print -r -- ${(j: :)${(fou)"$(<$matches)"}} || print
}

names='cp932 ms932 shift_jis sjis utf-8 utf8 windows-31j'
# line typed so far | what is offered
cases=(
  'quelbrin-decode --|--backslash-x --codes --encoding --filter --help --jobs --prefer --version --window-rules'
  'quelbrin-decode -|--backslash-x --codes --encoding --filter --help --jobs --prefer --version --window-rules -V -c -e -h -j -x.txt'
  'quelbrin-decode --enc|--encoding'
  'quelbrin-decode --tr|'
  "quelbrin-decode -e |$names"
  "quelbrin-decode --encoding |$names"
  'quelbrin-decode --encoding=s|shift_jis sjis'
  'quelbrin-decode --prefer=|euc none sjis'
  'quelbrin-decode -c --prefer=s|sjis'
  'quelbrin-decode i|in.txt input2.log'
  'quelbrin-decode -e cp932 i|in.txt input2.log'
  'quelbrin-decode --encoding=cp932 in.txt s|sub'
  'quelbrin-decode -- -|-x.txt'
  'quelbrin-decode --help |'
  'quelbrin -|--help --help-all --settings-path --version -V -display -h -platform -reverse -style -x.txt'
  'quelbrin -st|-style'
  'quelbrin -platform |eglfs linuxfb minimal offscreen vnc wayland xcb'
  'quelbrin -style |Fusion Windows'
  'quelbrin i|in.txt input2.log'
  'quelbrin -platform offscreen -style Fusion i|in.txt input2.log'
  'quelbrin in.txt i|'
  'quelbrin in.txt -r|-reverse'
  'quelbrin --settings-path |'
)
for case in $cases; do
  line=${case%%\|*}
  expected=${case#*\|}
  actual=$(complete_line $line)
  if [[ $actual != $expected ]]; then
    print -ru2 -- "[$line]: expected [$expected], got [$actual]"
    fail=1
  fi
done
exit $fail
