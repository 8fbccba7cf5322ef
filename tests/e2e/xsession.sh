# Sourced by the end-to-end tests: a private Xvfb at 16-bit depth, the game in it, and helpers to
# press keys and take screenshots of the game's window. Every wait is for something the window
# shows or the game does, never for a set time, so that a busy machine makes a run slower but not
# wrong; the bounds are generous (E2E_PATIENCE seconds, 60 by default) and reached only when the
# game has stopped responding.
E2E_PATIENCE="${E2E_PATIENCE:-60}"

E2E_WORK="$(mktemp -d /tmp/meadow-e2e-XXXXXX)"
E2E_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$E2E_DIR/../support/xvfb.sh"
GAME_PID=""
GAME_WINDOW=""

e2e_cleanup() {
    # SDL turns SIGTERM into a quit request; a stuck game needs SIGKILL.
    [ -n "$GAME_PID" ] && kill -9 "$GAME_PID" 2>/dev/null
    xvfb_stop
    rm -rf "$E2E_WORK"
}
trap e2e_cleanup EXIT

fail() {
    echo "FAIL: $*"
    exit 1
}

# Starts Xvfb at 16-bit depth on the first free display from :91 on.
start_xvfb() {
    xvfb_start 91 140 640x480x16 "$E2E_WORK/xvfb.log" $((E2E_PATIENCE * 10))
}

# start_game EXE DATA_DIR: runs the game in DATA_DIR and waits for its window.
start_game() {
    # The X driver whatever the caller's environment says: a dummy video driver left in it by a
    # headless stage would give no window.
    (cd "$2" && SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy exec "$1" >"$E2E_WORK/stdout" \
        2>"$E2E_WORK/stderr") &
    GAME_PID=$!
    # Only a mapped window can take the focus: X refuses one that exists but is not yet viewable.
    GAME_WINDOW="$(timeout "$E2E_PATIENCE" xdotool search --sync --onlyvisible --classname meadow |
        head -n 1)" || fail "the game's window did not appear"
    [ -n "$GAME_WINDOW" ] || fail "the game's window did not appear"
    # There is no window manager: give the window the keyboard focus ourselves, again if the
    # server refused while the window was still being mapped.
    local attempt
    for attempt in 1 2 3 4 5; do
        timeout "$E2E_PATIENCE" xdotool windowfocus --sync "$GAME_WINDOW" 2>/dev/null && return 0
        sleep 0.2
    done
    fail "could not focus the window"
}

# press KEY...: one key press and release each.
press() {
    timeout "$E2E_PATIENCE" xdotool key --window "$GAME_WINDOW" --clearmodifiers "$@" 2>/dev/null ||
        timeout "$E2E_PATIENCE" xdotool key "$@"
}

# screenshot FILE.png: the game's window (not the root window: the game has its own visual).
screenshot() {
    /usr/bin/python3 "$E2E_DIR/shot.py" "$GAME_WINDOW" "$1"
}

# shows PICTURE [X Y W H]: whether the window shows PICTURE now (in the region), in 16-bit colour;
# the screenshot stays in $E2E_WORK/now.png.
shows() {
    local picture="$1"
    shift
    screenshot "$E2E_WORK/now.png" >"$E2E_WORK/shot.log" 2>&1 &&
        /usr/bin/python3 "$E2E_DIR/compare.py" same "$picture" "$E2E_WORK/now.png" "$@" \
            >"$E2E_WORK/compare.log" 2>&1
}

# wait_for_picture EXPECTED [X Y W H]: until the window shows EXPECTED (in the region).
wait_for_picture() {
    local deadline=$((SECONDS + E2E_PATIENCE))
    until shows "$@"; do
        if [ "$SECONDS" -ge "$deadline" ]; then
            cat "$E2E_WORK/shot.log" "$E2E_WORK/compare.log"
            fail "the window never showed $(basename "$1") in $E2E_PATIENCE s"
        fi
        sleep 0.1
    done
}

# leave KEY PICTURE [X Y W H]: presses KEY on a window that shows PICTURE and waits until it shows
# something else, the sign that the game took the key.
leave() {
    local key="$1" deadline=$((SECONDS + E2E_PATIENCE))
    shift
    press "$key"
    while shows "$@"; do
        [ "$SECONDS" -lt "$deadline" ] ||
            fail "the window still showed $(basename "$1") $E2E_PATIENCE s after $key"
        sleep 0.1
    done
}

# wait_for_exit: the game's exit status, or a failure when it does not end.
wait_for_exit() {
    local deadline=$((SECONDS + E2E_PATIENCE))
    while kill -0 "$GAME_PID" 2>/dev/null; do
        [ "$SECONDS" -lt "$deadline" ] || fail "the game did not end"
        sleep 0.1
    done
    wait "$GAME_PID"
    GAME_EXIT=$?
    GAME_PID=""
}

game_stdout() { cat "$E2E_WORK/stdout"; }

# dismiss_credits_and_expect_clean_exit DATA_DIR: once the credits show, a key ends the game,
# which writes "Exited cleanly" once and exits with status 0.
dismiss_credits_and_expect_clean_exit() {
    wait_for_picture "$1/credits.bmp"
    press space
    wait_for_exit
    [ "$GAME_EXIT" -eq 0 ] || fail "exit status $GAME_EXIT"
    [ "$(game_stdout)" = "Exited cleanly" ] || fail "standard output was: $(game_stdout)"
    echo "PASS"
}
