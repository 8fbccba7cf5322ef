#!/usr/bin/env bash
# The real game under Xvfb, its X server taken away (as when the player logs out) on each kind of
# screen: the instructions, a trial, the score screen after a series left alone, the credits. Each
# time the game ends by itself, soon, with status 1, one line on standard error saying the display
# went away, and no "Exited cleanly": the loss is not a player's quit. On whichever SDL 1.2 the
# suite runs on.
# usage: xserver_gone.sh MEADOW_EXE DATA_DIR
set -u
source "$(dirname "$0")/xsession.sh"
# shellcheck source=../support/sdl12.sh
source "$E2E_DIR/../support/sdl12.sh"
exe="$1"
data="$2"

# s after the server has gone: the game ends within a second or two; this is room for a loaded
# machine, and what it catches is a game that never ends.
ends_within=10

# Each case brings the game to its screen, shown.
to_instructions() { wait_for_picture "$data/instructions.bmp"; }
to_trial() {
    to_instructions
    leave space "$data/instructions.bmp"
}
# No press: each sheep escapes, and the score screen follows the fifth pause (its left margin is
# the bare picture).
to_score() {
    to_trial
    wait_for_picture "$data/Vemor.bmp" 0 0 40 240
}
to_credits() {
    to_trial
    press Escape
    wait_for_picture "$data/credits.bmp"
}

for screen in instructions trial score credits; do
    start_xvfb
    start_game "$exe" "$data"
    "to_$screen"
    sdl="$(sdl12_which "$(cat "/proc/$GAME_PID/maps" 2>/dev/null)")"
    echo "the X server taken away on the $screen screen, on SDL 1.2 ($sdl)"
    xvfb_stop
    wait_for_exit "$ends_within"
    what="the X server gone on the $screen screen, on SDL 1.2 ($sdl)"
    errors="$(cat "$E2E_WORK/stderr")"
    [ "$GAME_EXIT" -eq 1 ] || fail "$what: exit status $GAME_EXIT; standard error: $errors"
    [ -z "$(game_stdout)" ] || fail "$what: standard output was: $(game_stdout)"
    [[ $errors == "meadow: the display :"*" went away "* && $errors != *$'\n'* ]] ||
        fail "$what: standard error was not one line on the display: $errors"
    echo "PASS: $what: status 1, \"$errors\""
done
