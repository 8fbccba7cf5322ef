# Sourced by tests/package/run and the package's autopkgtest (debian/tests/play): the installed
# game under a private Xvfb with no window manager, started from / by the launcher /usr/games/meadow
# as a desktop menu starts it, its window seen at the game's own 320x240 pixels, and a series played
# through to a clean exit. Every wait is bounded; the first failure exits 1.
#
# The caller sets MEADOW_SOURCE to the source tree (for the end-to-end player and the expected
# pictures in data/). Sets `window` and `factor` for the caller.

PACKAGE_TESTS="$MEADOW_SOURCE/tests/package"
E2E_TESTS="$MEADOW_SOURCE/tests/e2e"
GAME_DATA="$MEADOW_SOURCE/data"
GAME_WORK="$(mktemp -d "${TMPDIR:-/tmp}/meadow-installed-game-XXXXXX")"
source "$MEADOW_SOURCE/tests/support/xvfb.sh"
game_pid=""
window=""
factor=""

game_cleanup() {
    # SDL turns SIGTERM into a quit request; a stuck game needs SIGKILL.
    [ -n "$game_pid" ] && kill -9 "$game_pid" 2>/dev/null
    xvfb_stop
    rm -rf "$GAME_WORK"
}
trap game_cleanup EXIT

fail() {
    echo "FAIL: $*"
    exit 1
}

# start_xvfb WxH: Xvfb at 24-bit depth on the first free display from :200 on.
start_xvfb() {
    xvfb_start 200 249 "$1x24" "$GAME_WORK/xvfb.log" 100
}

# start_game: the installed launcher from /, as a desktop menu starts it; waits for the window.
start_game() {
    (cd / && SDL_AUDIODRIVER=dummy exec /usr/games/meadow >"$GAME_WORK/stdout" \
        2>"$GAME_WORK/stderr") &
    game_pid=$!
    find_window
}

# find_window: the game's mapped window (SDL may make and drop others while it starts).
find_window() {
    window="$(timeout 20 xdotool search --sync --onlyvisible --classname meadow | tail -n 1)" ||
        fail "the game's window did not appear"
    [ -n "$window" ] || fail "the game's window did not appear"
}

kill_game() {
    kill -9 "$game_pid" 2>/dev/null
    wait "$game_pid" 2>/dev/null
    game_pid=""
}

# check_scaled_window SCREEN FACTOR: on the current Xvfb of size SCREEN, the launcher picks
# FACTOR and the game's window becomes 320x240 times FACTOR. Starts the game.
check_scaled_window() {
    local screen="$1" want size=""
    factor="$2"
    [ "$(/usr/games/meadow --print-scale)" = "$factor" ] ||
        fail "the launcher picks $(/usr/games/meadow --print-scale) on $screen, not $factor"
    start_game
    want="$((320 * factor))x$((240 * factor))"
    for _ in $(seq 1 50); do
        size="$(/usr/bin/python3 "$PACKAGE_TESTS/scaled_window.py" size "$window" 2>/dev/null)"
        [ "$size" = "$want" ] && break
        sleep 0.1
        find_window
    done
    echo "screen $screen: window $size (factor $factor)"
    [ "$size" = "$want" ] || fail "window $size on $screen, expected $want"
}

# shot FILE.png: the window reduced by the factor to the game's own 320x240 picture.
shot() {
    /usr/bin/python3 "$PACKAGE_TESTS/scaled_window.py" shot "$window" "$factor" "$1"
}

# wait_for_picture EXPECTED [SECONDS]: until the reduced window shows EXPECTED in 16-bit colour.
wait_for_picture() {
    local deadline=$((SECONDS + ${2:-20}))
    while [ "$SECONDS" -lt "$deadline" ]; do
        shot "$GAME_WORK/now.png" >"$GAME_WORK/shot.log" 2>&1 &&
            /usr/bin/python3 "$E2E_TESTS/compare.py" same "$1" "$GAME_WORK/now.png" \
                >"$GAME_WORK/compare.log" 2>&1 &&
            return 0
        sleep 0.2
    done
    cat "$GAME_WORK/shot.log" "$GAME_WORK/compare.log"
    fail "the window never showed $(basename "$1")"
}

# press KEY: a key press and release through XTEST, as a keyboard gives them, to the focused game.
press() {
    timeout 10 xdotool key --clearmodifiers "$1"
}

# shows PICTURE [X Y W H]: the reduced window shows PICTURE now (in the region).
shows() {
    local picture="$1"
    shift
    shot "$GAME_WORK/now.png" >/dev/null 2>&1 &&
        /usr/bin/python3 "$E2E_TESTS/compare.py" same "$picture" "$GAME_WORK/now.png" "$@" >/dev/null
}

# leave KEY PICTURE [X Y W H]: presses KEY until the window stops showing PICTURE. A key the X
# server drops on a busy machine is pressed again after 1.5 s, at most twice.
leave() {
    local key="$1" try
    shift
    for try in 1 2 3; do
        press "$key"
        for _ in $(seq 1 15); do
            shows "$@" || return 0
            sleep 0.1
        done
        echo "the window still shows $(basename "$1") 1.5 s after $key (press $try)"
    done
    fail "$key did not leave $(basename "$1")"
}

# play_series_to_clean_exit: in the started game's scaled window, from the instructions: a series
# played by the end-to-end player, the score screen, the next series quit, the credits left; the
# game must end with "Exited cleanly" and status 0.
play_series_to_clean_exit() {
    local deadline status
    wait_for_picture "$GAME_DATA/instructions.bmp"
    timeout 10 xdotool windowfocus --sync "$window" || fail "could not focus the window"
    # Trials 1 to 4 by the end-to-end player, on the window reduced to the game's pixels. It
    # leaves the instructions itself, so that its own slow start on a busy machine cannot eat into
    # the first trial. Its running commentary goes to standard output: autopkgtest fails a test
    # that writes to standard error.
    /usr/bin/python3 "$PACKAGE_TESTS/scaled_window.py" play --leave-instructions "$window" \
        "$factor" "$GAME_DATA" "$GAME_WORK" 2>&1 ||
        { cat "$GAME_WORK/stderr"; fail "the series was not played as planned"; }
    # Trial 5: no press; the sheep escapes and after the pause the score screen shows (its left
    # margin is the bare picture).
    deadline=$((SECONDS + 15))
    until shot "$GAME_WORK/score.png" >/dev/null 2>&1 &&
        /usr/bin/python3 "$E2E_TESTS/compare.py" same "$GAME_DATA/Vemor.bmp" \
            "$GAME_WORK/score.png" 0 0 40 240 >/dev/null; do
        [ "$SECONDS" -lt "$deadline" ] || fail "the score screen did not show"
        sleep 0.2
    done
    # The next series, quit from its first trial; then the credits, left with a key.
    leave Return "$GAME_DATA/Vemor.bmp" 0 0 40 240
    sleep 0.3
    press Escape
    wait_for_picture "$GAME_DATA/credits.bmp"
    leave space "$GAME_DATA/credits.bmp"
    deadline=$((SECONDS + 20))
    while kill -0 "$game_pid" 2>/dev/null; do
        [ "$SECONDS" -lt "$deadline" ] || fail "the game did not end"
        sleep 0.1
    done
    wait "$game_pid"
    status=$?
    game_pid=""
    [ "$status" -eq 0 ] || fail "exit status $status"
    [ "$(cat "$GAME_WORK/stdout")" = "Exited cleanly" ] ||
        fail "standard output was: $(cat "$GAME_WORK/stdout")"
    echo "exited cleanly, status 0"
}
