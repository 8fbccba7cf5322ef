# shellcheck shell=bash
# Sourced by the end-to-end tests: a private Xvfb at 16-bit depth, the game from the build tree in
# it, and the window helpers of tests/support/window.sh, which wait for what the window shows,
# bounded by E2E_PATIENCE.
E2E_WORK="$(mktemp -d /tmp/meadow-e2e-XXXXXX)"
E2E_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
WINDOW_WORK="$E2E_WORK"
# shellcheck source=../support/window.sh
source "$E2E_DIR/../support/window.sh"

e2e_cleanup() {
    window_cleanup
    rm -rf "$E2E_WORK"
}
trap e2e_cleanup EXIT

fail() {
    echo "FAIL: $*"
    exit 1
}

# window_shot FILE.png: the game's window (not the root window: the game has its own visual).
window_shot() {
    /usr/bin/python3 "$E2E_DIR/shot.py" "$GAME_WINDOW" "$1"
}

# Starts Xvfb at 16-bit depth on the first free display from :91 on.
start_xvfb() {
    xvfb_start 91 140 640x480x16 "$E2E_WORK/xvfb.log" $((E2E_PATIENCE * 10))
}

# start_game EXE DATA_DIR: runs the game in DATA_DIR and waits for its window, focused.
start_game() {
    # The X driver whatever the caller's environment says: a dummy video driver left in it by a
    # headless stage would give no window.
    (cd "$2" && SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy exec "$1" >"$E2E_WORK/stdout" \
        2>"$E2E_WORK/stderr") &
    GAME_PID=$!
    find_window
    focus_window
}
