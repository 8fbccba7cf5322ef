# Sourced by scripts/play and scripts/test: installs the Debian packages a step needs.
# shellcheck shell=bash
# shellcheck disable=SC2034 # the package lists are read by the scripts that source this file

# ensure_packages PACKAGE...: installs the missing ones with apt-get when running as root;
# otherwise prints the one line to run and stops.
ensure_packages() {
    local missing=() package status
    for package in "$@"; do
        # Taken whole, then searched: grep -q at the end of a pipe may stop reading before the
        # writer is done, and its SIGPIPE fails the pipe under pipefail.
        status="$(dpkg-query -W -f='${Status}\n' "$package" 2>/dev/null)" || true
        grep -qx 'install ok installed' <<<"$status" || missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "Missing packages; install them with:"
        echo "  sudo apt-get install -y ${missing[*]}"
        exit 1
    fi
    echo "Installing: ${missing[*]}"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# What building and playing the game needs.
PLAY_PACKAGES=(cmake g++ make pkg-config libsdl1.2-dev libsdl-mixer1.2-dev libsdl-image1.2-dev)

# What meadow-server, the page's and the rooms' server, builds on: Boost.Beast on Asio (headers
# only), nlohmann-json, SQLite 3, libpq, zlib for gzip, libbrotli for Brotli and OpenSSL for
# SHA-256 and HTTPS.
SERVER_PACKAGES=(libboost-dev nlohmann-json3-dev libsqlite3-dev libpq-dev zlib1g-dev libbrotli-dev
    libssl-dev)

# What the launcher (packaging/meadow.sh.in) uses when it is there, for scripts/play to play as
# the package does: what the package recommends, SDL 1.2's compatibility layer over SDL 2, whose
# window scaling it uses, xrandr for the screen's size and xdpyinfo, which it falls back on.
LAUNCHER_PACKAGES=(libsdl1.2-compat x11-xserver-utils x11-utils)

# What the tests, the end-to-end runs, the data generator and the benchmarks need on top; clang
# and its runtime libraries (libFuzzer) build the fuzz targets; SDL 1.2's compatibility layer over
# SDL 2, installed beside classic SDL 1.2, is the second SDL the suite runs on; shellcheck,
# clang-format and clang-tidy check the scripts and the C++ sources, node (with npm, ensure_npm)
# runs ESLint and TypeScript's checker from site/'s lockfile; Xlib with DAMAGE, XTEST and MIT-SHM builds
# the benchmark's X-side observer of reactions; SDL 2's headers build the end-to-end tests'
# virtual pad, which reaches the SDL 2 under the layer (nothing links SDL 2); PostgreSQL 15, which
# the server's tests start a private cluster of.
TEST_PACKAGES=(postgresql-15 libgtest-dev libbenchmark-dev xvfb xdotool x11-apps x11-utils imagemagick
    libx11-dev libxdamage-dev libxtst-dev libxext-dev
    python3 python3-pil python3-numpy python3-xlib fonts-dejavu-core
    clang-14 libclang-rt-14-dev libsdl1.2-compat shellcheck clang-format-14 clang-tidy-14
    libsdl2-dev nodejs)

# What the 32-bit ARM stage of scripts/test needs: the armel cross compiler, qemu to run its
# programs, and debootstrap to fetch the armel sysroot (see scripts/armel-sysroot).
ARM_PACKAGES=(debootstrap qemu-user-static g++-arm-linux-gnueabi binutils-arm-linux-gnueabi)

# What scripts/package needs: the Debian build tools and lintian.
PACKAGE_PACKAGES=(debhelper dpkg-dev fakeroot lintian)

# What the installed-package test (tests/package/run) needs on top: the desktop entry and
# AppStream validators, what the launcher uses; systemd-analyze (systemd; no systemd need run)
# and man-db, which check the server's unit and the manual page it names; Debian's own package
# checks: autopkgtest, piuparts with debootstrap for its clean Debian 12 chroot, and diffoscope
# (its minimal set reads .deb files and ELF binaries) to show why two builds differ.
PACKAGE_TEST_PACKAGES=(desktop-file-utils appstream "${LAUNCHER_PACKAGES[@]}"
    systemd man-db autopkgtest piuparts debootstrap diffoscope-minimal)

# What the web build (scripts/web-build) and its browser tests need: Debian's emscripten, cmake,
# dpkg-dev for apt-get source, Chromium and Firefox ESR with node to drive them (the npm package
# puppeteer-core, without a browser download), and PulseAudio, whose null sink is headless
# Firefox's sound device (tests/web/browser.mjs). npm comes with ensure_npm.
WEB_PACKAGES=(emscripten cmake make dpkg-dev python3 chromium firefox-esr pulseaudio nodejs)

# ensure_npm: Debian's npm, unless the node installed already brings its own (a node from
# elsewhere conflicts with Debian's npm package).
ensure_npm() {
    command -v npm >/dev/null || ensure_packages npm
}

# The entry that makes Debian 12's source packages known to apt-get source, as printf's format.
DEB_SRC_FILE=/etc/apt/sources.list.d/meadow-deb-src.sources
DEB_SRC_ENTRY='Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: bookworm\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n'

# ensure_deb_src: adds Debian's source packages to apt's sources when apt knows none, as root;
# otherwise prints the one line to run and stops.
ensure_deb_src() {
    local known
    known="$(apt-cache showsrc libsdl2 2>/dev/null)" || true
    grep -q '^Package:' <<<"$known" && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "apt-get source needs Debian's source packages; add them with:"
        echo "  printf '$DEB_SRC_ENTRY' | sudo tee $DEB_SRC_FILE && sudo apt-get update"
        exit 1
    fi
    echo "Adding Debian's source packages: $DEB_SRC_FILE"
    # shellcheck disable=SC2059 # the entry is the format
    printf "$DEB_SRC_ENTRY" >"$DEB_SRC_FILE"
    apt-get update -qq
}
