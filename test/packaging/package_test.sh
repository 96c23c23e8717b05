#!/usr/bin/env bash
# The Debian package as a user meets it: scripts/package.sh builds it,
# lintian finds no error, it unpacks into an empty root, and the unpacked
# program runs a whole check from an unrelated folder, finding its files
# beside itself rather than in the tree it was built from.
#   package_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir="$1"
build="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

# Build with the build folder's own settings, whoever runs the test.
export MARLIX_BUILD_DIR="$build"
export MARLIX_WERROR="$(sed -n 's/^MARLIX_WERROR:BOOL=//p' "$build/CMakeCache.txt")"
package="$("$source_dir/scripts/package.sh" | tail -n 1)"
version="$(sed -n 's/^project(Marlix VERSION \([0-9.]*\) .*/\1/p' "$source_dir/CMakeLists.txt")"
[ "$(basename "$package")" = "marlix_${version}_$(dpkg --print-architecture).deb" ] ||
    fail "package named $package for version $version"

dpkg-deb -f "$package" Depends | grep -q "fonts-liberation" || fail "no fonts-liberation dependency"
dpkg-deb -f "$package" Depends | grep -q "xdg-utils" || fail "no xdg-utils dependency"
dpkg-deb -f "$package" Depends | grep -q "libqt6core6" || fail "no dependency found from the linked libraries"
dpkg-deb -f "$package" Recommends | grep -q "libqt6sql6-psql" || fail "PostgreSQL driver not recommended"

lintian "$package" >"$work/lintian.txt" 2>&1 || true
if grep -q "^E: " "$work/lintian.txt"; then cat "$work/lintian.txt" >&2; fail "lintian reports errors"; fi

root="$work/root"
dpkg-deb -x "$package" "$root"
desktop-file-validate "$root/usr/share/applications/marlix.desktop" || fail "desktop entry"
[ "$(sed -n 's/^Exec=//p' "$root/usr/share/applications/marlix.desktop")" = marlix ] || fail "Exec is not marlix"
[ -x "$root/usr/bin/marlix" ] && [ -x "$root/usr/bin/marlix-analyzer" ] || fail "programs missing"
[ -f "$root/usr/share/icons/hicolor/scalable/apps/marlix.svg" ] || fail "icon missing"
for page in marlix marlix-analyzer; do
    LC_ALL=C MANWIDTH=80 man --warnings -l "$root/usr/share/man/man1/$page.1.gz" \
        >"$work/man.txt" 2>"$work/man.err"
    [ ! -s "$work/man.err" ] || { cat "$work/man.err" >&2; fail "man -l $page warns"; }
    grep -q "^ *$page - " "$work/man.txt" || fail "man -l $page shows no NAME line"
    grep -q "$version" "$work/man.txt" || fail "man -l $page names no version"
done
# A path into the build or source tree would work here and nowhere else.
if grep -qaF "$source_dir" "$root/usr/bin/marlix" "$root/usr/bin/marlix-analyzer"; then
    fail "the programs hold a path into $source_dir"
fi
[ "$("$root/usr/bin/marlix" --version)" = "marlix $version" ] || fail "marlix --version"
"$root/usr/bin/marlix" --help | grep -qxF "                          $root/usr/share/marlix/profiles" ||
    fail "marlix --help does not name the unpacked profiles folder"
[ "$("$root/usr/bin/marlix-analyzer" --version)" = "marlix-analyzer $version" ] || fail "marlix-analyzer --version"

mkdir -p "$work/elsewhere" "$work/home"
cd "$work/elsewhere"
status=0
env -u MARLIX_ANALYZER -u MARLIX_HISTORY -u MARLIX_SCPI_TABLE HOME="$work/home" \
    XDG_DATA_HOME="$work/home/data" XDG_CONFIG_HOME="$work/home/config" MARLIX_TIME_SCALE=0 \
    "$root/usr/bin/marlix" --console /AUTO /EXIT </dev/null >"$work/out.txt" 2>"$work/err.txt" || status=$?
[ "$status" -eq 0 ] || { cat "$work/err.txt" >&2; fail "the unpacked marlix ended with status $status"; }
results="$work/home/data/Marlix Simulated Analyzer/Service/Results/T4412A_MY61100123"
for file in MarlixLog.txt MarlixLog.csv MarlixStatus.txt; do
    [ -s "$results/$file" ] || fail "no $file in $results"
done
grep -q "^Results folder: $results/\$" "$work/out.txt" || fail "the last line names no results folder"
echo "package $(basename "$package"): lintian without errors, unpacked program passed a check"
