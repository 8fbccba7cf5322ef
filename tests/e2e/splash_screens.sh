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
leave space "$data/instructions.bmp"
# The first trial's meadow shows: Escape quits it.
press Escape
dismiss_credits_and_expect_clean_exit "$data"
