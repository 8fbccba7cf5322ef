#!/usr/bin/env bash
# The launcher (packaging/meadow.sh.in), configured into a scratch install tree whose game is a
# stub that prints its working directory and SDL settings: the scale factor for a table of screen
# sizes, the monitor it reads, the player's own variables, and what the game is started with,
# with and without SDL 1.2's compatibility layer beside classic SDL.
# usage: launcher_test.sh LAUNCHER_TEMPLATE
set -u
template="$1"
work="$(mktemp -d /tmp/meadow-launcher-XXXXXX)"
trap 'rm -rf "$work"' EXIT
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
mkdir -p "$work/prefix/games" "$work/prefix/lib/meadow" "$work/prefix/data" "$work/layer" \
    "$work/classic-only" "$work/bin" "$work/tools"
sed -e 's|@MEADOW_EXEC_FROM_LAUNCHER@|../lib/meadow|' -e 's|@MEADOW_DATA_FROM_LAUNCHER@|../data|' \
    -e "s|@MEADOW_SDL12_COMPAT_DIR@|$work/layer|" "$template" >"$work/prefix/games/meadow"
sed -e "s|$work/layer|$work/classic-only|" "$work/prefix/games/meadow" >"$work/prefix/games/classic"
chmod +x "$work/prefix/games/meadow" "$work/prefix/games/classic"
touch "$work/layer/libSDL-1.2.so.0"
cat >"$work/prefix/lib/meadow/meadow" <<'EOF'
#!/bin/sh
echo "pwd=$(pwd)"
echo "scaling=${SDL12COMPAT_WINDOW_SCALING-unset}"
echo "method=${SDL12COMPAT_SCALE_METHOD-unset}"
echo "library path=${LD_LIBRARY_PATH-unset}"
EOF
chmod +x "$work/prefix/lib/meadow/meadow"
ln -s "$work/prefix/games/meadow" "$work/bin/meadow"
launcher="$work/prefix/games/meadow"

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

# The player's factor wins, whatever the screen; without the layer the window stays 320x240.
expect "player's factor on 1920x1080" 3 \
    "$(SDL12COMPAT_WINDOW_SCALING=3 sh "$launcher" --print-scale 1920x1080)"
expect "player's factor 1 on 3840x2160" 1 \
    "$(SDL12COMPAT_WINDOW_SCALING=1 sh "$launcher" --print-scale 3840x2160)"
expect "classic SDL alone on 1920x1080" 1 \
    "$(env -u SDL12COMPAT_WINDOW_SCALING sh "$work/prefix/games/classic" --print-scale 1920x1080)"

# The screen read from X, with stand-ins for xrandr and xdpyinfo on a PATH of their own.
for tool in sh dirname readlink awk timeout env; do
    ln -s "$(command -v "$tool")" "$work/tools/$tool"
done
screen_factor() {  # XRANDR_OUTPUT XDPYINFO_OUTPUT: the factor read from the screen
    rm -f "$work/tools/xrandr" "$work/tools/xdpyinfo"
    if [ -n "$1" ]; then
        printf '#!/bin/sh\n[ "$1" = --listactivemonitors ] && printf "%s\\n"\n' "$1" \
            >"$work/tools/xrandr"
        chmod +x "$work/tools/xrandr"
    fi
    if [ -n "$2" ]; then
        printf '#!/bin/sh\nprintf "%s\\n"\n' "$2" >"$work/tools/xdpyinfo"
        chmod +x "$work/tools/xdpyinfo"
    fi
    PATH="$work/tools" DISPLAY=:99 env -u SDL12COMPAT_WINDOW_SCALING sh "$launcher" --print-scale
}
while IFS='|' read -r what factor xrandr xdpyinfo; do
    expect "$what" "$factor" "$(screen_factor "$xrandr" "$xdpyinfo")"
done <<'EOF'
one monitor (Xvfb)|4|Monitors: 1\n 0: +screen 1920/508x1080/286+0+0  screen|
the primary of two|3|Monitors: 2\n 0: +HDMI-1 1920/527x1080/296+0+0  HDMI-1\n 1: +*eDP-1 1024/310x768/174+1920+0  eDP-1|
the first when none is primary (XWayland)|3|Monitors: 2\n 0: +XWAYLAND0 1366/344x768/194+0+0  XWAYLAND0\n 1: +XWAYLAND1 3840/600x2160/340+1366+0  XWAYLAND1|
no xrandr: the root window|2|| dimensions:    800x600 pixels (211x158 millimeters)
xrandr answers nothing|2|Monitors: 0|
neither tool|2||
EOF
expect "no DISPLAY" 2 "$(env -u DISPLAY -u SDL12COMPAT_WINDOW_SCALING sh "$launcher" --print-scale)"

# What the game is started with, from / through a symbolic link to the launcher: in its data
# folder, on the layer (put in front of the player's library path) at the factor for a screen
# that can't be read, nearest-neighbour.
out="$(cd / && env -u DISPLAY -u SDL12COMPAT_WINDOW_SCALING -u SDL12COMPAT_SCALE_METHOD \
    LD_LIBRARY_PATH=/opt/mine "$work/bin/meadow")"
expect "start on the layer" "pwd=$work/prefix/data
scaling=2
method=nearest
library path=$work/layer:/opt/mine" "$out"
out="$(cd / && env -u LD_LIBRARY_PATH SDL12COMPAT_WINDOW_SCALING=1 SDL12COMPAT_SCALE_METHOD=linear \
    "$launcher")"
expect "the player's settings kept" "pwd=$work/prefix/data
scaling=1
method=linear
library path=$work/layer" "$out"
out="$(cd / && env -u LD_LIBRARY_PATH -u SDL12COMPAT_WINDOW_SCALING -u SDL12COMPAT_SCALE_METHOD \
    "$work/prefix/games/classic")"
expect "start on classic SDL alone" "pwd=$work/prefix/data
scaling=unset
method=unset
library path=unset" "$out"

[ "$failures" -eq 0 ] || exit 1
echo PASS
