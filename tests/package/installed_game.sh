# shellcheck shell=bash
# Sourced by tests/package/run and the package's autopkgtest (debian/tests/play): the installed
# game under a private Xvfb with no window manager, started from / by the launcher /usr/games/meadow
# as a desktop menu starts it, its window seen at the game's own 320x240 pixels, a series played
# through to a clean exit, and signals sent to the launcher while the game is its child. The window
# helpers are tests/support/window.sh's: every wait is bounded (E2E_PATIENCE); the first failure
# exits 1.
#
# The caller sets MEADOW_SOURCE to the source tree (for the end-to-end player and the expected
# pictures in data/). Sets `factor` for the caller.

PACKAGE_TESTS="$MEADOW_SOURCE/tests/package"
GAME_DATA="$MEADOW_SOURCE/data"
GAME_WORK="$(mktemp -d "${TMPDIR:-/tmp}/meadow-installed-game-XXXXXX")"
WINDOW_WORK="$GAME_WORK"
# shellcheck source=../support/window.sh
source "$MEADOW_SOURCE/tests/support/window.sh"
factor=""

game_cleanup() {
    window_cleanup
    rm -rf "$GAME_WORK"
}
trap game_cleanup EXIT

fail() {
    echo "FAIL: $*"
    exit 1
}

# window_shot FILE.png: the window reduced by the factor to the game's own 320x240 picture.
window_shot() {
    /usr/bin/python3 "$PACKAGE_TESTS/scaled_window.py" shot "$GAME_WINDOW" "$factor" "$1"
}

# start_xvfb WxH: Xvfb at 24-bit depth on the first free display from :200 on.
start_xvfb() {
    xvfb_start 200 249 "$1x24" "$GAME_WORK/xvfb.log" $((E2E_PATIENCE * 10))
}

# start_game [VARIABLE=VALUE...]: the installed launcher from /, as a desktop menu starts it, in an
# environment without SDL_AUDIODRIVER but for the variables given; waits for the window and sets
# `factor` to the launcher's choice.
start_game() {
    # Every signal at its default, as from a desktop session: a run under nohup, or a background
    # job's ignored INT, would otherwise reach the launcher ignored, and it could not take them.
    (cd / && exec env --default-signal -u SDL_AUDIODRIVER "$@" /usr/games/meadow \
        >"$GAME_WORK/stdout" 2>"$GAME_WORK/stderr") &
    GAME_PID=$!
    factor="$(/usr/games/meadow --print-scale)"
    find_window
}

kill_game() {
    kill -9 "$GAME_PID" 2>/dev/null
    wait "$GAME_PID" 2>/dev/null
    GAME_PID=""
}

# check_scaled_window SCREEN FACTOR: on the current Xvfb of size SCREEN, the launcher picks
# FACTOR and the game's window becomes 320x240 times FACTOR. Starts the game without sound.
check_scaled_window() {
    local screen="$1" want="$((320 * $2))x$((240 * $2))" size="" deadline=$((SECONDS + E2E_PATIENCE))
    start_game SDL_AUDIODRIVER=dummy
    [ "$factor" = "$2" ] || fail "the launcher picks $factor on $screen, not $2"
    # The layer may show the window at 320x240 first and enlarge it after.
    until size="$(/usr/bin/python3 "$PACKAGE_TESTS/scaled_window.py" size "$GAME_WINDOW" \
        2>/dev/null)" && [ "$size" = "$want" ]; do
        [ "$SECONDS" -lt "$deadline" ] || fail "window $size on $screen, expected $want"
        sleep 0.1
        find_window
    done
    echo "screen $screen: window $size (factor $factor)"
}

# play_series_to_clean_exit: in the started game's scaled window, from the instructions: a series
# played by the end-to-end player, the score screen, the next series quit, the credits left; the
# game must end with "Exited cleanly" and status 0.
play_series_to_clean_exit() {
    wait_for_picture "$GAME_DATA/instructions.bmp"
    focus_window
    # Trials 1 to 4 by the end-to-end player, on the window reduced to the game's pixels. It
    # leaves the instructions itself, so that its own slow start on a busy machine cannot eat into
    # the first trial. Its running commentary goes to standard output: autopkgtest fails a test
    # that writes to standard error.
    /usr/bin/python3 "$PACKAGE_TESTS/scaled_window.py" play --leave-instructions "$GAME_WINDOW" \
        "$factor" "$GAME_DATA" "$GAME_WORK" 2>&1 ||
        { cat "$GAME_WORK/stderr"; fail "the series was not played as planned"; }
    # Trial 5: no press; the sheep escapes and after the pause the score screen shows (its left
    # margin is the bare picture).
    wait_for_picture "$GAME_DATA/Vemor.bmp" 0 0 40 240
    # The next series, quit from its first trial once its meadow shows; then the credits.
    leave Return "$GAME_DATA/Vemor.bmp" 0 0 40 240
    press Escape
    dismiss_credits_and_expect_clean_exit "$GAME_DATA"
}

# find_game_child: sets `game` to the process id of the game, the owner of the window, which must
# be the launcher's child (the launcher waits for it rather than giving it its place).
find_game_child() {
    local parent
    game="$(xdotool getwindowpid "$GAME_WINDOW" 2>/dev/null)" || fail "the window names no process"
    read -r _ _ _ parent _ <"/proc/$game/stat" || fail "the game ($game) has gone"
    [ "$parent" = "$GAME_PID" ] ||
        fail "the game ($game) is the child of $parent, not of the launcher ($GAME_PID)"
}

# until_true WHAT COMMAND...: runs COMMAND every 0.1 s until it succeeds, or fails with WHAT after
# E2E_PATIENCE seconds.
until_true() {
    local what="$1" deadline=$((SECONDS + E2E_PATIENCE))
    shift
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || fail "$what, still not so after $E2E_PATIENCE s"
        sleep 0.1
    done
}
wrote_last_line() { [ "$(game_stdout)" = "Exited cleanly" ]; }
# holds_open PID FILE: whether process PID has FILE open.
holds_open() {
    local fd
    for fd in "/proc/$1/fd/"*; do
        [ "$(readlink "$fd")" = "$2" ] && return 0
    done
    return 1
}

# check_launcher_signals: on the current Xvfb, the installed game as the launcher's child (no
# SDL_AUDIODRIVER: the launcher waits for it to see whether it can open the sound device), given a
# sound device of ALSA's that opens: its null device, which plays into nothing, or a file device
# writing into a FIFO that nobody reads, on which the game's sound thread blocks and keeps the game
# from ending. A TERM, INT or HUP is sent to the launcher alone, on the instructions, where SDL's
# quit request only closes the screen, so that the launcher must send it again until the game has
# left its trial and its credits; or once the game is stuck in its end, having written its last
# line, which must have come through the launcher while the game still ran. Each time the game is
# gone when the launcher has ended, and the launcher's status is the game's, or 128 + the signal's
# number when the launcher had to kill it, which it then says.
check_launcher_signals() {
    local what sound when signal status stdout word game fifo="$GAME_WORK/sound.fifo"
    mkfifo "$fifo"
    while IFS='|' read -r what sound when signal status stdout word; do
        echo "launcher signals: $what"
        # PulseAudio and PipeWire servers out of reach, so that SDL takes ALSA.
        case "$sound" in
        null) start_game AUDIODEV=null PULSE_SERVER=unix:/nonexistent PIPEWIRE_REMOTE=/nonexistent ;;
        fifo)
            # Open here, for reading and writing, and never read: the game's sound fills the FIFO
            # and then waits.
            exec 7<>"$fifo"
            start_game AUDIODEV="file:FILE=$fifo,FORMAT=raw" PULSE_SERVER=unix:/nonexistent \
                PIPEWIRE_REMOTE=/nonexistent 7<&-
            ;;
        esac
        find_game_child
        wait_for_picture "$GAME_DATA/instructions.bmp"
        if [ "$when" = stuck ]; then
            holds_open "$game" "$fifo" ||
                fail "$what: the game's sound does not go into the FIFO (a sound server and not ALSA?)"
            focus_window
            leave space "$GAME_DATA/instructions.bmp"
            press Escape
            # The window stays as it was while the game is stuck in its end.
            wait_for_picture "$GAME_DATA/credits.bmp"
            press space
            until_true "$what: the game's last line" wrote_last_line
            kill -0 "$game" 2>/dev/null || fail "$what: the game ended; it was to be stuck"
        fi
        kill -s "$signal" "$GAME_PID"
        wait_for_exit
        kill -0 "$game" 2>/dev/null && fail "$what: the game ($game) still runs"
        [ "$GAME_EXIT" = "$status" ] || fail "$what: the launcher's status $GAME_EXIT, expected $status"
        [ "$(game_stdout)" = "$stdout" ] || fail "$what: standard output was: $(game_stdout)"
        [ "$(grep '^meadow: ' "$GAME_WORK/stderr")" = "$word" ] ||
            fail "$what: the launcher said: $(grep '^meadow: ' "$GAME_WORK/stderr")"
        echo "launcher status $GAME_EXIT, game gone"
        exec 7<&-
    done <<'EOF'
TERM on the instructions: the game quits through its screens|null|instructions|TERM|0|Exited cleanly|
INT on the instructions: the game quits through its screens|null|instructions|INT|0|Exited cleanly|
HUP on the instructions: the game ends|null|instructions|HUP|129||
TERM to a game stuck as it ends: killed|fifo|stuck|TERM|143|Exited cleanly|meadow: the game did not end after TERM; killed it
EOF
}

# check_sound_fallback: on the current Xvfb, with a sound device that can't be opened, the
# launcher says so in one line and the game takes its place without sound; the game's "Unable to
# open audio!" is not shown. The game is then quit and the credits left.
check_sound_fallback() {
    local game
    start_game AUDIODEV=hw:99 PULSE_SERVER=unix:/nonexistent PIPEWIRE_REMOTE=/nonexistent
    game="$(xdotool getwindowpid "$GAME_WINDOW" 2>/dev/null)"
    [ "$game" = "$GAME_PID" ] || fail "the game ($game) did not take the launcher's place ($GAME_PID)"
    [ "$(grep '^meadow: ' "$GAME_WORK/stderr")" = \
        "meadow: no sound device could be opened; playing without sound" ] ||
        fail "the launcher said: $(grep '^meadow: ' "$GAME_WORK/stderr")"
    wait_for_picture "$GAME_DATA/instructions.bmp"
    focus_window
    leave space "$GAME_DATA/instructions.bmp"
    press Escape
    dismiss_credits_and_expect_clean_exit "$GAME_DATA"
}
