#!/usr/bin/env bash
# usage: tests/package/reproducible.sh OUT_DIR
#
# Reproducibility: OUT_DIR holds a build by scripts/package (its .dsc and .debs). The source
# package is unpacked in another folder, at another depth, and built again there by its own
# scripts/package, later, in another time zone and locale and with another umask; both .debs
# (the game and its debug symbols) must be byte-identical. Where they differ, diffoscope shows
# why. The file times inside the game's .deb are checked to be clamped to debian/changelog's date
# (SOURCE_DATE_EPOCH, which dpkg-buildpackage takes from there).
set -euo pipefail
first="$(realpath "$1")"
dsc="$(ls "$first"/meadow_*.dsc)"
work="$(mktemp -d "${TMPDIR:-/tmp}/meadow-reproducible-XXXXXX")"
trap 'rm -rf "$work"' EXIT

fail() {
    echo "FAIL: $*"
    exit 1
}

echo "first build: $first"
tree="$work/elsewhere/at/another/depth/meadow"
mkdir -p "$(dirname "$tree")" "$work/tmp"
dpkg-source --no-check -x "$dsc" "$tree" >"$work/unpack.log" 2>&1 ||
    { cat "$work/unpack.log"; fail "dpkg-source -x $(basename "$dsc")"; }
echo "second build: $tree, started $(date -u +%T) UTC"
(umask 0002 && cd "$tree" && TZ=Pacific/Kiritimati LC_ALL=C.UTF-8 LANG=C.UTF-8 \
    TMPDIR="$work/tmp" ./scripts/package --no-lintian "$work/second") >"$work/build.log" 2>&1 ||
    { tail -n 40 "$work/build.log"; fail "the second build failed"; }

differ=0
for first_deb in "$first"/*.deb; do
    name="$(basename "$first_deb")"
    second_deb="$work/second/$name"
    [ -f "$second_deb" ] || fail "the second build made no $name"
    if cmp -s "$first_deb" "$second_deb"; then
        echo "identical: $name ($(sha256sum <"$first_deb" | cut -c1-16)...)"
    else
        echo "DIFFERENT: $name"
        diffoscope --text - --no-progress "$first_deb" "$second_deb" | head -n 200 || true
        differ=1
    fi
done
[ "$differ" = 0 ] || fail "the two builds differ"

# dh_builddeb clamps file times to SOURCE_DATE_EPOCH; the newest file in the .deb shows it.
epoch="$(dpkg-parsechangelog -l "$tree/debian/changelog" -S Timestamp)"
deb="$(ls "$first"/meadow_*.deb)"
newest="$(dpkg-deb --fsys-tarfile "$deb" | TZ=UTC tar -t --full-time -v | awk '{print $4 "T" $5}' |
    sort | tail -n 1)"
[ "$(date -u -d "$newest" +%s)" = "$epoch" ] ||
    fail "newest file time in $(basename "$deb") is $newest UTC, not debian/changelog's $(date -u -d "@$epoch" +%FT%T)"
echo "file times clamped to debian/changelog's date: $(date -u -d "@$epoch" +%FT%T) UTC"
