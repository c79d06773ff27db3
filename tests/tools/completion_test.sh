#!/bin/bash
# km5's bash completion as a user meets it: the completion function's candidates for names with
# spaces and glob characters, and an interactive bash on a real terminal (tmux), where readline
# quotes what it inserts and leaves a folder open.
# usage: completion_test.sh COMPLETION-FILE
set -u
completion=$(realpath "$1")
dir=$(mktemp -d)
socket=$dir/tmux
trap 'tmux -S "$socket" kill-server 2>/dev/null; rm -rf "$dir"' EXIT
mkdir "$dir/work" && cd "$dir/work" || exit 1
mkdir 'sub dir' folder
touch 'my prog.exe' other.exe '[ab]' a b 'x*y'
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# The function's candidates for the words of a command line, the last one being completed, one
# a line.
candidates() {
  bash -c 'source "$0"; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"
           COMP_POINT=${#COMP_LINE}; _km5; printf "%s\n" "${COMPREPLY[@]}"' "$completion" "$@"
}

check_candidates() {
  local want=$1
  shift
  local got
  got=$(candidates "$@" | sort)
  [ "$got" = "$(printf '%b' "$want" | sort)" ] ||
    fail "candidates of '$*': got [$got], want [$want]"
}

check_candidates 'my prog.exe' km5 show my
check_candidates 'my prog.exe' km5 show 'my\ p'
check_candidates 'my prog.exe' km5 show '"my p'
check_candidates 'my prog.exe' km5 show "'my p"
check_candidates '[ab]' km5 show '[a'
check_candidates 'x*y' km5 diff a 'x*'
check_candidates 'sub dir' km5 brand --output sub
check_candidates 'sub dir' km5 brand prog --from su
check_candidates 'SWAPTRACE=\nSWAPK=\nSWAPPATH=' km5 brand prog sw
check_candidates 'brand' km5 br
check_candidates '--files-from' km5 diff --fi

# An interactive bash: each line typed, Tab pressed, then a bar typed to mark where the cursor
# stood; the screen's last line must read as wanted.
if ! command -v tmux >/dev/null; then
  echo "tmux is not installed: the interactive part is skipped"
  [ "$failures" -eq 0 ] && exit 77
  exit 1
fi
cat >"$dir/rc" <<EOF
PS1='$ '
HISTFILE=/dev/null
source '$completion'
EOF
INPUTRC=/dev/null tmux -S "$socket" new-session -d -s completion -x 120 -y 10 \
  "cd '$dir/work' && INPUTRC=/dev/null bash --noprofile --rcfile '$dir/rc' -i"

# The screen's last line that is not empty.
last_line() { tmux -S "$socket" capture-pane -t completion -p | grep -v '^$' | tail -1; }

typed() {
  local line=$1 want=$2 got= i
  tmux -S "$socket" send-keys -t completion C-u C-l
  tmux -S "$socket" send-keys -t completion -l "$line"
  tmux -S "$socket" send-keys -t completion Tab
  tmux -S "$socket" send-keys -t completion -l '|'
  for ((i = 0; i < 50; i++)); do
    got=$(last_line)
    [ "$got" = "\$ $want" ] && return
    sleep 0.1
  done
  fail "typing '$line' and Tab: got [$got], want [\$ $want]"
}

for ((i = 0; i < 50; i++)); do  # the shell's first prompt
  [ "$(last_line)" = '$' ] && break
  sleep 0.1
done
typed 'km5 show fol' 'km5 show folder/|'
typed 'km5 show sub' 'km5 show sub\ dir/|'
typed 'km5 show my' 'km5 show my\ prog.exe |'
typed 'km5 show "my' 'km5 show "my prog.exe" |'
typed 'km5 show [a' 'km5 show \[ab\] |'
typed 'km5 brand prog SWAPP' 'km5 brand prog SWAPPATH=|'
typed 'km5 brand other.exe F=1 NOI' 'km5 brand other.exe F=1 NOIDLE=|'

[ "$failures" -eq 0 ] && echo "all passed"
[ "$failures" -eq 0 ]
