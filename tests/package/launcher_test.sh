#!/usr/bin/env bash
# The launcher (packaging/meadow.sh.in), configured into a scratch install tree whose game is a
# stand-in that reports how it was started and then plays, fails or waits as FAKE_GAME says: the
# options, the scale factor for a table of screen sizes, the monitor it reads with stand-ins for
# xrandr and xdpyinfo, the player's own variables, what the game is started with, with and without
# SDL 1.2's compatibility layer beside classic SDL, and the restart without sound. Finally the
# launcher CMake configured prints the version of debian/changelog, and the one it configured for
# the build tree finds the game as built and the source tree's data.
# usage: launcher_test.sh LAUNCHER_TEMPLATE CONFIGURED_LAUNCHER CHANGELOG
set -u
template="$1"
configured="$2"
changelog="$3"
work="$(mktemp -d /tmp/meadow-launcher-XXXXXX)"
trap 'rm -rf "$work"' EXIT
# The launcher's FIFO folders go here, to be seen gone.
export TMPDIR="$work/tmp"
failures=0

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# expect WHAT EXPECTED ACTUAL
expect() {
    [ "$2" = "$3" ] || fail "$1: expected '$2', got '$3'"
}

# A tree like the installed one: prefix/games/meadow, prefix/lib/meadow/meadow, prefix/data/.
mkdir -p "$work/tmp" "$work/prefix/games" "$work/prefix/lib/meadow" "$work/prefix/data" "$work/layer" \
    "$work/classic-only" "$work/bin" "$work/tools"
sed -e 's|@MEADOW_EXEC_FROM_LAUNCHER@|../lib/meadow|' -e 's|@MEADOW_DATA_FROM_LAUNCHER@|../data|' \
    -e "s|@MEADOW_SDL12_COMPAT_DIR@|$work/layer|" -e 's|@MEADOW_VERSION@|9.8.7~test-1|' \
    "$template" >"$work/prefix/games/meadow"
sed -e "s|$work/layer|$work/classic-only|" "$work/prefix/games/meadow" >"$work/prefix/games/classic"
chmod +x "$work/prefix/games/meadow" "$work/prefix/games/classic"
touch "$work/layer/libSDL-1.2.so.0"

# The game's stand-in. Each start adds a line to starts.log: "launcher" when it runs in the
# launcher's own process (exec'd), "child" when the launcher waits for it, and the audio driver.
# Its process id goes to game.pid.
cat >"$work/prefix/lib/meadow/meadow" <<EOF
#!/bin/sh
work="$work"
EOF
cat >>"$work/prefix/lib/meadow/meadow" <<'EOF'
echo $$ >"$work/game.pid"
who=child
[ "$$" = "$(cat "$work/launcher.pid" 2>/dev/null)" ] && who=launcher
echo "$who:${SDL_AUDIODRIVER-unset}" >>"$work/starts.log"

# signal_state NUMBER: how the game got signal NUMBER, "ignored" or "default".
signal_state() {
    mask=$(sed -n 's/^SigIgn:[[:space:]]*//p' "/proc/$$/status")
    if [ $((0x$mask >> ($1 - 1) & 1)) -eq 1 ]; then echo ignored; else echo default; fi
}

case "${FAKE_GAME:-report}" in
report)
    echo "pwd=$(pwd)"
    echo "scaling=${SDL12COMPAT_WINDOW_SCALING-unset}"
    echo "method=${SDL12COMPAT_SCALE_METHOD-unset}"
    echo "library path=${LD_LIBRARY_PATH-unset}"
    ;;
plays) echo "Exited cleanly" ;;
no-sound-device)  # SDL opens no device but its dummy one, and ALSA complains on stderr
    if [ "${SDL_AUDIODRIVER-}" != dummy ]; then
        echo "ALSA lib confmisc.c:855:(parse_card) cannot find card '0'" >&2
        echo "Unable to open audio!"
        exit 1
    fi
    echo "Exited cleanly"
    ;;
no-sound-at-all)
    echo "Unable to open audio!"
    exit 1
    ;;
no-screen)
    echo "Unable to set 320x240 video: no screen"
    exit 1
    ;;
killed) kill -KILL $$ ;;
leaves-a-writer)  # a process it started keeps its standard output open after it has ended
    sleep 60 &
    echo $! >"$work/writer.pid"
    echo "Exited cleanly"
    ;;
signals) echo "INT $(signal_state 2), QUIT $(signal_state 3)" ;;
quits-after-* | never-quits | slow-to-end)
    # Writes through C's stdio, block-buffered on a pipe as the game's is (-E: no
    # PYTHONUNBUFFERED), and like SDL turns INT and TERM into a quit request unless they came in
    # ignored. Each request closes one screen, as on the instructions, in a trial and on the
    # credits; "never-quits" is stuck in a frame; "slow-to-end" quits at once but, like SDL
    # shutting down, gives INT and TERM back to their defaults 1 s before it ends.
    exec /usr/bin/python3 -E -c '
import ctypes, signal, sys, time
libc = ctypes.CDLL(None)
mode = sys.argv[1]
if mode == "never-quits":
    screens = None
elif mode == "slow-to-end":
    screens = 1
else:
    screens = int(mode[len("quits-after-"):])
requests = 0
def request(signum, frame):
    global requests
    requests += 1
for signum in signal.SIGINT, signal.SIGTERM:
    if signal.getsignal(signum) != signal.SIG_IGN:
        signal.signal(signum, request)
libc.printf(b"playing\n")
while screens is None or requests < screens:
    time.sleep(0.01)
libc.printf(b"Exited cleanly\n")
if mode == "slow-to-end":
    for signum in signal.SIGINT, signal.SIGTERM:
        signal.signal(signum, signal.SIG_DFL)
    time.sleep(1)
libc.exit(0)
' "$FAKE_GAME"
    ;;
esac
EOF
chmod +x "$work/prefix/lib/meadow/meadow"
ln -s "$work/prefix/games/meadow" "$work/bin/meadow"
launcher="$work/prefix/games/meadow"

# as_launcher COMMAND...: runs the command (the launcher, maybe after env) in its own process,
# recorded in launcher.pid.
printf '#!/bin/sh\necho $$ >"%s/launcher.pid"\nexec "$@"\n' "$work" >"$work/as_launcher"
chmod +x "$work/as_launcher"

# run COMMAND...: runs the command from / as_launcher, with the environment given by the caller;
# leaves out, err, status and starts.log in $work.
run() {
    rm -f "$work/starts.log"
    touch "$work/starts.log"
    (cd / && "$work/as_launcher" "$@" >"$work/out" 2>"$work/err")
    echo $? >"$work/status"
}
starts() { tr '\n' ' ' <"$work/starts.log" | sed 's/ $//'; }

# Options: what is printed where, the status, and whether the game starts. The arguments are
# shell words; the outputs are the first line printed, or "" for none.
while IFS='|' read -r what arguments status stdout stderr started; do
    eval "set -- $arguments"
    FAKE_GAME=plays SDL_AUDIODRIVER=dummy run sh "$launcher" "$@"
    expect "$what: status" "$status" "$(cat "$work/status")"
    expect "$what: standard output" "$stdout" "$(head -n 1 "$work/out")"
    expect "$what: standard error" "$stderr" "$(head -n 1 "$work/err")"
    expect "$what: game started" "$started" "$(starts)"
done <<'EOF'
no option: plays||0|Exited cleanly||launcher:dummy
--help|--help|0|Usage: meadow                           play||
--version: the configured version|--version|0|meadow 9.8.7~test-1||
unknown option|--fullscreen|2||meadow: unknown option '--fullscreen'|
short option|-h|2||meadow: unknown option '-h'|
a word that is no option|play|2||meadow: unexpected argument 'play'|
an empty word|''|2||meadow: unexpected argument ''|
--help takes nothing more|--help --version|2||meadow: unexpected argument '--version'|
--version takes nothing more|--version x|2||meadow: unexpected argument 'x'|
--print-scale takes one size|--print-scale 800x600 640x480|2||meadow: unexpected argument '640x480'|
EOF
# A usage error shows the whole usage after its one line, on standard error only.
run sh "$launcher" --fullscreen
expect "usage error: the usage follows" "$(sh "$launcher" --help)" "$(tail -n +2 "$work/err")"

# The factor for a screen size given on the command line; "-" and other non-sizes are unreadable.
while read -r size factor; do
    expect "factor for '$size'" "$factor" "$(env -u SDL12COMPAT_WINDOW_SCALING sh "$launcher" \
        --print-scale "$size")"
done <<'EOF'
800x600 2
1024x768 3
1280x800 3
1280x1024 4
1366x768 3
1600x900 3
1920x1080 4
2560x1440 4
3840x2160 4
7680x4320 4
640x480 1
660x500 1
640x528 2
320x240 1
1x1 1
- 2
0x0 2
1280x0 2
1280x 2
x1024 2
1280x1024x2 2
1280*1024 2
abcxdef 2
100000x100000 2
EOF

# The player's factor wins, whatever the screen, when it is a positive number (the layer takes
# fractions); an empty or other value counts as unset, so the screen's 4 stands.
while IFS='|' read -r value factor; do
    expect "player's factor '$value' on 1920x1080" "$factor" \
        "$(SDL12COMPAT_WINDOW_SCALING="$value" sh "$launcher" --print-scale 1920x1080)"
done <<'EOF'
3|3
1|1
1.5|1.5
10|10
|4
abc|4
2x|4
 2|4
-2|4
0|4
00|4
0.0|4
.|4
1.2.3|4
EOF
# Without the layer the window stays 320x240.
expect "classic SDL alone on 1920x1080" 1 \
    "$(env -u SDL12COMPAT_WINDOW_SCALING sh "$work/prefix/games/classic" --print-scale 1920x1080)"

# The screen read from X, with stand-ins for xrandr and xdpyinfo on a PATH of their own. Each
# stand-in is "absent", or the text it prints on standard output, or "fails:" and the text it
# prints on standard error before it exits 1.
for tool in sh dirname readlink awk timeout env; do
    ln -s "$(command -v "$tool")" "$work/tools/$tool"
done
stand_in() {  # TOOL BEHAVIOUR
    rm -f "$work/tools/$1"
    case "$2" in
    absent) return ;;
    fails:*) printf '#!/bin/sh\nprintf "%s\\n" >&2\nexit 1\n' "${2#fails:}" >"$work/tools/$1" ;;
    *) printf '#!/bin/sh\nprintf "%s\\n"\n' "$2" >"$work/tools/$1" ;;
    esac
    chmod +x "$work/tools/$1"
}
while IFS='|' read -r what factor xrandr xdpyinfo; do
    stand_in xrandr "$xrandr"
    stand_in xdpyinfo "$xdpyinfo"
    expect "$what" "$factor" "$(PATH="$work/tools" DISPLAY=:99 \
        env -u SDL12COMPAT_WINDOW_SCALING sh "$launcher" --print-scale)"
done <<'EOF'
one monitor (Xvfb)|4|Monitors: 1\n 0: +screen 1920/508x1080/286+0+0  screen|absent
the primary of two, not the root window|3|Monitors: 2\n 0: +HDMI-1 1920/527x1080/296+0+0  HDMI-1\n 1: +*eDP-1 1024/310x768/174+1920+0  eDP-1| dimensions:    2944x1080 pixels (779x286 millimeters)
the first when none is primary (XWayland)|3|Monitors: 2\n 0: +XWAYLAND0 1366/344x768/194+0+0  XWAYLAND0\n 1: +XWAYLAND1 3840/600x2160/340+1366+0  XWAYLAND1|absent
no xrandr: the root window|3|absent| dimensions:    1024x768 pixels (270x203 millimeters)
xrandr lists no monitor: the root window|3|Monitors: 0| dimensions:    1366x768 pixels (361x203 millimeters)
xrandr fails (no RandR): the root window|4|fails:RandR extension missing| dimensions:    1920x1080 pixels (508x286 millimeters)
xrandr lists no monitor, no xdpyinfo|2|Monitors: 0|absent
both fail|2|fails:RandR extension missing|fails:unable to open display ":99"
neither tool|2|absent|absent
EOF
expect "no DISPLAY" 2 "$(env -u DISPLAY -u SDL12COMPAT_WINDOW_SCALING sh "$launcher" --print-scale)"

# What the game is started with, from / through a symbolic link to the launcher: in its data
# folder, on the layer (put in front of the player's library path) at the factor for a screen
# that can't be read, nearest-neighbour.
out="$(cd / && env -u DISPLAY -u SDL12COMPAT_WINDOW_SCALING -u SDL12COMPAT_SCALE_METHOD \
    LD_LIBRARY_PATH=/opt/mine SDL_AUDIODRIVER=dummy "$work/bin/meadow")"
expect "start on the layer" "pwd=$work/prefix/data
scaling=2
method=nearest
library path=$work/layer:/opt/mine" "$out"
out="$(cd / && env -u LD_LIBRARY_PATH SDL12COMPAT_WINDOW_SCALING=1 SDL12COMPAT_SCALE_METHOD=linear \
    SDL_AUDIODRIVER=dummy "$launcher")"
expect "the player's settings kept" "pwd=$work/prefix/data
scaling=1
method=linear
library path=$work/layer" "$out"
out="$(cd / && env -u DISPLAY -u LD_LIBRARY_PATH SDL12COMPAT_WINDOW_SCALING=big \
    SDL_AUDIODRIVER=dummy "$launcher")"
expect "a factor that is no number replaced" "pwd=$work/prefix/data
scaling=2
method=nearest
library path=$work/layer" "$out"
out="$(cd / && env -u LD_LIBRARY_PATH -u SDL12COMPAT_WINDOW_SCALING -u SDL12COMPAT_SCALE_METHOD \
    SDL_AUDIODRIVER=dummy "$work/prefix/games/classic")"
expect "start on classic SDL alone" "pwd=$work/prefix/data
scaling=unset
method=unset
library path=unset" "$out"

# The sound device. Without an audio driver named by the player the launcher waits for the game,
# passing its standard output through, and starts it once more, in its own place, on SDL's dummy
# driver when it stopped on "Unable to open audio!": one line on standard error says so, and the
# held-back line of the first start is not shown. Any other end keeps the game's output and
# status. A driver named by the player (even one that fails) gets the game in the launcher's
# place, as it is. Outputs are in printf's %b form.
while IFS='|' read -r what game driver starts status stdout stderr; do
    case "$driver" in
    unset) FAKE_GAME="$game" run env -u SDL_AUDIODRIVER sh "$launcher" ;;
    *) FAKE_GAME="$game" SDL_AUDIODRIVER="$driver" run sh "$launcher" ;;
    esac
    expect "$what: starts" "$starts" "$(starts)"
    expect "$what: status" "$status" "$(cat "$work/status")"
    expect "$what: standard output" "$(printf '%b' "$stdout")" "$(cat "$work/out")"
    expect "$what: standard error" "$(printf '%b' "$stderr")" "$(cat "$work/err")"
done <<'EOF'
a sound device|plays|unset|child:unset|0|Exited cleanly|
an empty driver counts as unset|plays||child:|0|Exited cleanly|
no sound device: again without|no-sound-device|unset|child:unset launcher:dummy|0|Exited cleanly|ALSA lib confmisc.c:855:(parse_card) cannot find card '0'\nmeadow: no sound device could be opened; playing without sound
no sound even without a device|no-sound-at-all|unset|child:unset launcher:dummy|1|Unable to open audio!|meadow: no sound device could be opened; playing without sound
the player's driver|no-sound-device|alsa|launcher:alsa|1|Unable to open audio!|ALSA lib confmisc.c:855:(parse_card) cannot find card '0'
no screen: the game's own end|no-screen|unset|child:unset|1|Unable to set 320x240 video: no screen|
killed: its status kept, and a word on it|killed|unset|child:unset|137||meadow: the game was ended by signal KILL
EOF

# How the game gets INT and QUIT: at their defaults, as a command in the foreground gets them (SDL
# takes INT only then), unless whoever started the launcher ignored them.
while IFS='|' read -r what ignored driver expected; do
    set -- env -u SDL_AUDIODRIVER
    [ "$driver" = unset ] || set -- env SDL_AUDIODRIVER="$driver"
    [ -z "$ignored" ] || set -- "$@" --ignore-signal="$ignored"
    FAKE_GAME=signals run "$@" sh "$launcher"
    expect "$what" "$expected" "$(cat "$work/out")"
done <<'EOF'
the launcher's child|||INT default, QUIT default|
in the launcher's place||dummy|INT default, QUIT default
the child, INT ignored by the launcher's starter|INT|unset|INT ignored, QUIT default
the child, QUIT ignored|QUIT|unset|INT default, QUIT ignored
the child, both ignored|INT,QUIT|unset|INT ignored, QUIT ignored
EOF

# until_true WHAT COMMAND...: runs COMMAND every 0.1 s until it succeeds. After 30 s, a deadlock
# guard and no timing, it fails with WHAT.
until_true() {
    local what="$1" deadline=$((SECONDS + 30))
    shift
    until "$@"; do
        if [ "$SECONDS" -ge "$deadline" ]; then
            fail "$what, still not so after 30 s"
            return 1
        fi
        sleep 0.1
    done
}
playing() { [ "$(head -n 1 "$work/out" 2>/dev/null)" = playing ]; }
ended() { [ -s "$work/status" ]; }

# Signals while the launcher waits for its child, the game. A TERM, INT or HUP sent to the launcher
# alone reaches the game: TERM and INT as a quit request (the stand-in, like SDL, makes them one),
# sent again until a game that closes one screen per request has ended, and a game that never
# quits is killed; a hangup ends it. The launcher exits with the game's status, or 128 + the
# signal's number when it had to kill the game. Sent to the whole process group (a Ctrl-C in a
# terminal, a session's end), the signal reaches the game twice, which does no harm. A game that
# leaves a process holding its standard output open does not keep the launcher waiting. In every
# case the game's first line comes through while the game still runs, although it writes through
# C's stdio, and the game is gone when the launcher has ended.
while IFS='|' read -r what game signal to status stdout stderr; do
    rm -f "$work/starts.log" "$work/status" "$work/game.pid" "$work/launcher.pid" "$work/writer.pid" \
        "$work/out" "$work/err"
    touch "$work/starts.log"
    (
        cd / && FAKE_GAME="$game" setsid env -u SDL_AUDIODRIVER "$work/as_launcher" sh "$launcher" \
            >"$work/out" 2>"$work/err"
        echo $? >"$work/status"
    ) &
    if [ "$signal" != - ]; then
        until_true "$what: the game's first line, while it plays" playing
        case "$to" in
        launcher) kill -s "$signal" "$(cat "$work/launcher.pid")" ;;
        group) kill -s "$signal" -- "-$(cat "$work/launcher.pid")" ;;
        esac
    fi
    until_true "$what: the launcher ends" ended ||
        kill -s KILL -- "-$(cat "$work/launcher.pid")" "$(cat "$work/game.pid")" 2>/dev/null
    wait
    [ ! -s "$work/writer.pid" ] || kill "$(cat "$work/writer.pid")"
    expect "$what: status" "$status" "$(cat "$work/status")"
    expect "$what: standard output" "$(printf '%b' "$stdout")" "$(cat "$work/out")"
    expect "$what: standard error" "$stderr" "$(cat "$work/err")"
    expect "$what: starts" "child:unset" "$(starts)"
    kill -0 "$(cat "$work/game.pid")" 2>/dev/null && fail "$what: the game still runs"
done <<'EOF'
TERM to the launcher: the game quits|quits-after-1|TERM|launcher|0|playing\nExited cleanly|
INT to the launcher: the game quits|quits-after-1|INT|launcher|0|playing\nExited cleanly|
HUP to the launcher: the game ends|quits-after-1|HUP|launcher|129|playing|
TERM: sent again until the third screen is closed|quits-after-3|TERM|launcher|0|playing\nExited cleanly|
INT: sent again until the third screen is closed|quits-after-3|INT|launcher|0|playing\nExited cleanly|
TERM: not sent again once the game lets go of it|slow-to-end|TERM|launcher|0|playing\nExited cleanly|
TERM to a game that never quits: killed|never-quits|TERM|launcher|143|playing|meadow: the game did not end after TERM; killed it
INT to a game that never quits: killed|never-quits|INT|launcher|130|playing|meadow: the game did not end after INT; killed it
HUP to a game that never quits: ended|never-quits|HUP|launcher|129|playing|
Ctrl-C (INT to the group)|quits-after-1|INT|group|0|playing\nExited cleanly|
a session's end (TERM to the group)|quits-after-1|TERM|group|0|playing\nExited cleanly|
a hangup to the group|quits-after-3|HUP|group|129|playing|
no signal, a process left holding the output|leaves-a-writer|-|-|0|Exited cleanly|
EOF
expect "no FIFO left behind" "" "$(ls -A "$work/tmp")"

# The launcher as CMake configured it prints the version at the top of debian/changelog.
expect "configured --version" \
    "meadow $(sed -n '1s/^meadow (\([^)]*\)).*/\1/p' "$changelog")" "$(sh "$configured" --version)"

# The build tree's launcher beside it, which scripts/play starts, names the game as built and the
# source tree's data folder: its own lines that find them, run as it runs them, here through a
# symbolic link.
uninstalled="$(dirname "$configured")/meadow-uninstalled"
ln -s "$uninstalled" "$work/bin/meadow-uninstalled"
lines="$(sed -n -e '/^here=/p' -e '/^game=/p' -e '/^data=/p' "$uninstalled")"
# shellcheck disable=SC2016 # expanded by the inner sh, after the launcher's lines
found="$(sh -c "$lines"'
printf "%s\n" "$game" "$data"' "$work/bin/meadow-uninstalled")"
built="$(dirname "$configured")/../src/main/meadow"
[ "$(sed -n 1p <<<"$found")" -ef "$built" ] ||
    fail "the build tree's launcher: game '$(sed -n 1p <<<"$found")' is not the game built, $built"
[ "$(sed -n 2p <<<"$found")" -ef "$(dirname "$template")/../data" ] ||
    fail "the build tree's launcher: data '$(sed -n 2p <<<"$found")' is not the source tree's"

[ "$failures" -eq 0 ] || exit 1
echo PASS
