# shellcheck shell=bash
# Sourced by the end-to-end runs (tests/e2e/xsession.sh) and the installed-game tests
# (tests/package/installed_game.sh, and so the package's autopkgtest): the game's window under a
# private Xvfb with no window manager, found, focused, pressed and watched. Every wait is for
# something the window shows or the game does, never for a set time, so that a busy machine makes a
# run slower but not wrong; the bounds are generous (E2E_PATIENCE seconds, 60 by default) and
# reached only when the game has stopped responding.
#
# The sourcing script sets WINDOW_WORK (a scratch folder) and defines fail MESSAGE and
# window_shot FILE.png, which saves the window as the game's own 320x240 picture. Its start-up
# sets GAME_PID and sends the game's standard output to $WINDOW_WORK/stdout.
E2E_PATIENCE="${E2E_PATIENCE:-60}"
WINDOW_TOOLS="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=xvfb.sh
source "$WINDOW_TOOLS/xvfb.sh"
COMPARE="$WINDOW_TOOLS/../e2e/compare.py"
GAME_PID=""
GAME_WINDOW=""
GAME_EXIT=""

# window_cleanup: for the caller's EXIT trap, which a TERM, INT or HUP reaches too. SDL turns
# SIGTERM into a quit request; a stuck game needs SIGKILL, and so do the children of a launcher
# that waits for the game.
window_cleanup() {
    local stat pid parent
    if [ -n "$GAME_PID" ]; then
        for stat in /proc/[0-9]*/stat; do
            read -r pid _ _ parent _ 2>/dev/null <"$stat" || continue
            [ "$parent" = "$GAME_PID" ] && kill -9 "$pid" 2>/dev/null
        done
        kill -9 "$GAME_PID" 2>/dev/null
    fi
    xvfb_stop
}
trap 'exit 143' TERM
trap 'exit 130' INT
trap 'exit 129' HUP

# find_window: waits for the game's mapped window (SDL may make and drop others while it starts:
# the last one listed) and sets GAME_WINDOW.
find_window() {
    local deadline=$((SECONDS + E2E_PATIENCE))
    GAME_WINDOW=""
    until GAME_WINDOW="$(xdotool search --onlyvisible --classname meadow 2>/dev/null | tail -n 1)" &&
        [ -n "$GAME_WINDOW" ]; do
        [ "$SECONDS" -lt "$deadline" ] || fail "the game's window did not appear in $E2E_PATIENCE s"
        sleep 0.1
    done
}

# focus_window: gives the window the keyboard focus, as there is no window manager to do it; again
# while the server refuses, which it does to a window it has not finished mapping.
focus_window() {
    local deadline=$((SECONDS + E2E_PATIENCE))
    until timeout "$E2E_PATIENCE" xdotool windowfocus --sync "$GAME_WINDOW" 2>/dev/null; do
        [ "$SECONDS" -lt "$deadline" ] || fail "could not focus the window"
        sleep 0.2
    done
}

# press KEY...: one key press and release each, through XTEST as a keyboard gives them.
press() {
    timeout "$E2E_PATIENCE" xdotool key --window "$GAME_WINDOW" --clearmodifiers "$@" 2>/dev/null ||
        timeout "$E2E_PATIENCE" xdotool key --clearmodifiers "$@"
}

# shows PICTURE [X Y W H]: whether the window shows PICTURE now (in the region), in 16-bit colour;
# the screenshot stays in $WINDOW_WORK/now.png.
shows() {
    local picture="$1"
    shift
    window_shot "$WINDOW_WORK/now.png" >"$WINDOW_WORK/shot.log" 2>&1 &&
        /usr/bin/python3 "$COMPARE" same "$picture" "$WINDOW_WORK/now.png" "$@" \
            >"$WINDOW_WORK/compare.log" 2>&1
}

# wait_for_picture EXPECTED [X Y W H]: until the window shows EXPECTED (in the region).
wait_for_picture() {
    local deadline=$((SECONDS + E2E_PATIENCE))
    until shows "$@"; do
        if [ "$SECONDS" -ge "$deadline" ]; then
            cat "$WINDOW_WORK/shot.log" "$WINDOW_WORK/compare.log"
            fail "the window never showed $(basename "$1") in $E2E_PATIENCE s"
        fi
        sleep 0.1
    done
}

# leave KEY PICTURE [X Y W H]: presses KEY on a window that shows PICTURE and waits until it shows
# something else, the sign that the game took the key. A key still not taken after 5 s is pressed
# again, in case it was lost: where this is used, a second press that lands on the next screen
# does nothing there (Return in a trial, space after the credits).
leave() {
    local key="$1" deadline=$((SECONDS + E2E_PATIENCE)) again
    shift
    press "$key"
    again=$((SECONDS + 5))
    while shows "$@"; do
        [ "$SECONDS" -lt "$deadline" ] ||
            fail "the window still showed $(basename "$1") $E2E_PATIENCE s after $key"
        if [ "$SECONDS" -ge "$again" ]; then
            echo "the window still shows $(basename "$1") 5 s after $key: pressed again"
            press "$key"
            again=$((SECONDS + 5))
        fi
        sleep 0.1
    done
}

# wait_for_exit [SECONDS]: sets GAME_EXIT to the game's exit status, or fails when it does not end
# within SECONDS (E2E_PATIENCE by default).
wait_for_exit() {
    local bound="${1:-$E2E_PATIENCE}"
    local deadline=$((SECONDS + bound))
    while kill -0 "$GAME_PID" 2>/dev/null; do
        [ "$SECONDS" -lt "$deadline" ] || fail "the game did not end in $bound s"
        sleep 0.1
    done
    wait "$GAME_PID"
    GAME_EXIT=$?
    GAME_PID=""
}

game_stdout() { cat "$WINDOW_WORK/stdout"; }

# dismiss_credits_and_expect_clean_exit DATA_DIR: once the credits show, a key ends the game,
# which writes "Exited cleanly" once and exits with status 0.
dismiss_credits_and_expect_clean_exit() {
    wait_for_picture "$1/credits.bmp"
    leave space "$1/credits.bmp"
    wait_for_exit "$E2E_PATIENCE"
    [ "$GAME_EXIT" -eq 0 ] || fail "exit status $GAME_EXIT"
    [ "$(game_stdout)" = "Exited cleanly" ] || fail "standard output was: $(game_stdout)"
    echo "PASS: exited cleanly, status 0"
}
