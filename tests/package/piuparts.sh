#!/usr/bin/env bash
# usage: tests/package/piuparts.sh DEB...
#
# piuparts installs, removes and purges the DEBs together in a clean Debian 12 chroot made from Debian's
# packages (debootstrap bookworm from deb.debian.org), and fails on anything left behind or
# broken. Making the chroot takes minutes, so the first run saves it as piuparts' base tarball in
# $MEADOW_PIUPARTS_CACHE (/var/cache/meadow-piuparts) and later runs start from it; piuparts
# brings it up to date with apt-get dist-upgrade each time, so a base older than 30 days is made
# afresh rather than upgraded further. Needs root. Prints piuparts' verdict; on failure the end
# of its log, where piuparts names what went wrong (files left after the purge, a failed
# maintainer script).
set -euo pipefail
debs=()
for deb in "$@"; do debs+=("$(realpath "$deb")"); done
cache="${MEADOW_PIUPARTS_CACHE:-/var/cache/meadow-piuparts}"
base="$cache/bookworm.tgz"
mirror=http://deb.debian.org/debian
mkdir -p "$cache"
log="$(mktemp "${TMPDIR:-/tmp}/meadow-piuparts-XXXXXX.log")"
trap 'rm -f "$log"' EXIT

# One run at a time per cache: a second one waits rather than making the chroot twice.
exec 9>"$cache/lock"
flock 9

[ -f "$base" ] && [ -n "$(find "$base" -mtime +30)" ] && rm -f "$base"
# Debian 12 installs with a merged /usr; --no-upgrade-test: the archive has no earlier meadow.
args=(--distribution=bookworm --mirror="$mirror" --merged-usr --no-upgrade-test)
if [ -f "$base" ]; then
    echo "chroot: $base ($(date -r "$base" +%F))"
    args+=(--basetgz="$base")
else
    echo "chroot: none cached; debootstrap bookworm from $mirror, saved to $base"
    rm -f "$base.new"
    args+=(--save="$base.new")
fi
if ! piuparts "${args[@]}" "${debs[@]}" >"$log" 2>&1; then
    rm -f "$base.new"
    tail -n 60 "$log"
    echo "FAIL: piuparts ${*##*/}"
    exit 1
fi
[ -f "$base.new" ] && mv "$base.new" "$base"
grep -E '(INFO|DEBUG): PASS:|^PASS' "$log" | sed 's/^[0-9.ms]* [A-Z]*: //'
