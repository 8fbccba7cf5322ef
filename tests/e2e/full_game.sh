#!/usr/bin/env bash
# The real game under Xvfb, played with real key presses: a reaction, false starts and an escape
# make a series; the score screen follows; the next series is quit from its first trial;
# the credits are dismissed. "Exited cleanly" once and status 0.
# usage: full_game.sh MEADOW_EXE DATA_DIR [SCREENSHOT_DIR]
# With SCREENSHOT_DIR, a moment of play and the score screen are saved there as PNG.
set -u
source "$(dirname "$0")/xsession.sh"
exe="$1"
data="$2"
shots="${3:-}"

start_xvfb
start_game "$exe" "$data"
wait_for_picture "$data/instructions.bmp"

# The player leaves the instructions itself: started after them, it could miss the first trial.
# Trials 1 to 4: a reaction, false starts (and an escape when a reaction comes too late).
/usr/bin/python3 "$E2E_DIR/play_series.py" --leave-instructions "$GAME_WINDOW" "$data" "$E2E_WORK" ||
    fail "the series was not played as planned"
[ -n "$shots" ] && cp "$E2E_WORK/reaction.png" "$shots/play.png"
/usr/bin/python3 "$E2E_DIR/compare.py" over "$data/penalty.jpg" "$E2E_WORK/penalty.png" 60 40 ||
    fail "no penalty sign after a false start"

# Trial 5: no press; the sheep escapes, and after the pause the score screen shows (its left
# margin is the bare picture). The text is drawn in the same frame as the picture.
wait_for_picture "$data/Vemor.bmp" 0 0 40 240
cp "$E2E_WORK/now.png" "$E2E_WORK/score.png"
[ -n "$shots" ] && cp "$E2E_WORK/score.png" "$shots/score.png"
/usr/bin/python3 "$E2E_DIR/compare.py" same "$data/Vemor.bmp" "$E2E_WORK/score.png" >/dev/null &&
    fail "the score screen shows no text"

# Next series: quit from its first trial once its meadow shows, then dismiss the credits.
leave Return "$data/Vemor.bmp" 0 0 40 240
press Escape
dismiss_credits_and_expect_clean_exit "$data"
