# shellcheck shell=bash
# Which SDL 1.2 a program runs on, told in one place for scripts/test, scripts/play and bench/run:
# classic SDL 1.2 (libSDL-1.2.so.0.11.x) or SDL 1.2's compatibility layer over SDL 2
# (libsdl1.2-compat, .../sdl12-compat/libSDL-1.2.so.0), which is picked at run time by putting its
# folder first in LD_LIBRARY_PATH.

# sdl12_layer_dir: the folder of the layer's libSDL-1.2.so.0, as its package installed it.
sdl12_layer_dir() {
    local files file
    # Taken whole, then searched: grep in a pipe may stop reading before dpkg-query is done.
    files="$(dpkg-query -L libsdl1.2-compat 2>/dev/null)" || true
    while IFS= read -r file; do
        if [[ $file == */sdl12-compat/libSDL-1.2.so.0 ]]; then
            dirname "$file"
            return 0
        fi
    done <<<"$files"
    echo "libsdl1.2-compat is not installed: no SDL 1.2 layer over SDL 2" >&2
    return 1
}

# sdl12_which TEXT: "layer", "classic" or "none", from any text that names the libSDL-1.2 files a
# program loads (ldd's list, /proc/PID/maps, the program's own report). libSDL2 is no sign: the
# mixer's fluidsynth brings it in under either.
sdl12_which() {
    local text="$1"
    if [[ $text == *sdl12-compat/libSDL-1.2* && $text != *libSDL-1.2.so.0.* ]]; then
        echo layer
    elif [[ $text == *libSDL-1.2* && $text != *sdl12-compat* ]]; then
        echo classic
    else
        echo none
    fi
}
