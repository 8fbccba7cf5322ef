# shellcheck shell=bash
# Sourced by window.sh, for the end-to-end runs (tests/e2e/xsession.sh) and the installed-game
# tests (tests/package/installed_game.sh), and by bench/run: one way to bring up a private X server
# with no window manager.
XVFB_PID=""
XVFB_PIDS=() # every server started and not yet stopped, for a caller that keeps several

# xvfb_start FIRST LAST SCREEN LOG TRIES [PREFIX...]: Xvfb with SCREEN (WxHxDEPTH) on the first
# free display from :FIRST to :LAST, its output in LOG, started through PREFIX when given (e.g.
# nice -n -19); -noreset keeps it up when the readiness probe disconnects. Waits up to TRIES tenths
# of a second for each display to answer. Sets XVFB_PID and DISPLAY, and leaves any server started
# before running; calls the caller's fail when no display could be started.
xvfb_start() {
    local n
    for n in $(seq "$1" "$2"); do
        [ -e "/tmp/.X$n-lock" ] && continue
        "${@:6}" Xvfb ":$n" -screen 0 "$3" -noreset -nolisten tcp >"$4" 2>&1 &
        XVFB_PID=$!
        export DISPLAY=":$n"
        for _ in $(seq 1 "$5"); do
            if xdpyinfo >/dev/null 2>&1; then
                XVFB_PIDS+=("$XVFB_PID")
                return 0
            fi
            kill -0 "$XVFB_PID" 2>/dev/null || break
            sleep 0.1
        done
        kill "$XVFB_PID" 2>/dev/null
        XVFB_PID=""
    done
    fail "no Xvfb display could be started"
}

# xvfb_stop: ends every server xvfb_start started, if any.
xvfb_stop() {
    local pid
    for pid in "${XVFB_PIDS[@]}"; do
        kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    done
    XVFB_PIDS=()
    XVFB_PID=""
}
