#!/usr/bin/env bash
# The real game under Xvfb: instructions, a key, a quit from the first trial, credits, a key;
# "Exited cleanly" once and status 0.
# usage: splash_screens.sh MEADOW_EXE DATA_DIR
set -u
source "$(dirname "$0")/xsession.sh"
exe="$1"
data="$2"

start_xvfb
start_game "$exe" "$data"
wait_for_picture "$data/instructions.bmp"
press space
press Escape
wait_for_picture "$data/credits.bmp"
press space
wait_for_exit 20
[ "$GAME_EXIT" -eq 0 ] || fail "exit status $GAME_EXIT"
[ "$(game_stdout)" = "Exited cleanly" ] || fail "standard output was: $(game_stdout)"
echo "PASS"
