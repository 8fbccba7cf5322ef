#!/usr/bin/env bash
# The real game under Xvfb on SDL 1.2 over SDL 2, played with a pad (VirtualPad.cpp) plugged in
# after the game has started: five reactions by A and the right shoulder, whose measured times the
# score screen shows; Start leaves the score screen, Back quits the next series from its first
# trial, B closes the credits. "Exited cleanly" once and status 0.
# usage: pad_game.sh MEADOW_EXE DATA_DIR LAYER_DIR VIRTUAL_PAD_LIBRARY DESKTOP_SCREEN
# LAYER_DIR holds the layer's libSDL-1.2.so.0, which the game alone runs on.
set -u
source "$(dirname "$0")/xsession.sh"
exe="$1"
data="$2"
layer="$3"
library="$4"
desktop_screen="$5"
[ -e "$layer/libSDL-1.2.so.0" ] || fail "no SDL 1.2 over SDL 2 in $layer"

# The pad's buttons as it numbers them (xpad's order for an Xbox 360 pad).
PAD_B=1
PAD_BACK=6
PAD_START=7

start_xvfb
fifo="$E2E_WORK/pad"
mkfifo "$fifo" || fail "no FIFO for the pad"
# The layer and the pad go into the game alone: xdotool and Python must not load the library.
cat >"$E2E_WORK/meadow-with-pad" <<WRAPPER
#!/bin/sh
LD_LIBRARY_PATH="$layer\${LD_LIBRARY_PATH:+:\$LD_LIBRARY_PATH}" LD_PRELOAD="$library" \\
    MEADOW_VIRTUAL_PAD="$fifo" exec "$exe"
WRAPPER
chmod +x "$E2E_WORK/meadow-with-pad"
start_game "$E2E_WORK/meadow-with-pad" "$data"

# pad COMMAND: one command to the virtual pad, which the game's pad thread must read.
pad() {
    # The inner shell expands its own arguments: single quotes on purpose.
    # shellcheck disable=SC2016
    timeout "$E2E_PATIENCE" sh -c 'echo "$1" >"$2"' sh "$1" "$fifo" ||
        fail "the virtual pad took no command"
}

# The pad is plugged in on the instructions and plays a series from the next screen on; the score
# screen is read.
results="$(/usr/bin/python3 "$E2E_DIR/pad_series.py" "$GAME_WINDOW" "$data" "$E2E_WORK" "$fifo" \
    "$E2E_WORK/stderr" "$desktop_screen")" || {
    cat "$E2E_WORK/stderr"
    fail "the series was not played with the pad"
}
# Five measured reactions, none an escape's or a false start's code (pad_series.py checks).
echo "the score screen shows: $results"

# Each button is held until the screen shows that the game took it: SDL 2 reads a virtual pad once
# a frame, and a press let go before that would never be seen.
# Any button leaves the score screen: Start, which does nothing in a trial.
pad "press $PAD_START"
deadline=$((SECONDS + E2E_PATIENCE))
while shows "$data/Vemor.bmp" 0 0 40 240; do
    [ "$SECONDS" -lt "$deadline" ] || fail "Start did not leave the score screen"
    sleep 0.1
done
pad "release $PAD_START"
# Back quits the next series from its first trial; B closes the credits.
pad "press $PAD_BACK"
wait_for_picture "$data/credits.bmp"
pad "release $PAD_BACK"
pad "press $PAD_B"
wait_for_exit
[ "$GAME_EXIT" -eq 0 ] || fail "exit status $GAME_EXIT"
[ "$(game_stdout)" = "Exited cleanly" ] || fail "standard output was: $(game_stdout)"
echo "PASS"
