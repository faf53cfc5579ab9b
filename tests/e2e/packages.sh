#!/usr/bin/env bash
# The Debian packages as a user gets them:
#   packages.sh AMD64_DEB ARM64_DEB [AMD64_BUILD]
# - both packages and both manual pages lint clean (lintian: no error and no
#   warning; groff -ww and mandoc -T lint: nothing at all);
# - the licence in Debian's machine-readable format, the README, the
#   changelog and the answers in the documentation's folder; installed under
#   another prefix (cmake --install AMD64_BUILD --prefix), the manual pages
#   name the documentation there; the shell completions where bash, zsh
#   and fish look for them, read cleanly by each;
# - the amd64 package installs (dpkg -i), `dissabbiatore --version` and the
#   worked example run from PATH with the expected bytes, `man -w` finds both
#   manual pages, and `dpkg -r` leaves none of the package's files behind;
#   as another user than root, or where a dissabbiatore package is already
#   installed, the package is unpacked instead and run from there;
# - the arm64 package, unpacked, runs the worked example under qemu.
set -euo pipefail
amd64=$(realpath "$1")
arm64=$(realpath "$2")
build=${3:+$(realpath "$3")}  # the amd64 package's build, installed elsewhere
source_dir=$(realpath "$(dirname "$0")/../..")
golden=$source_dir/tests/golden
version=$(dpkg-deb -f "$amd64" Version)  # what --version must say
work=$(mktemp -d)
installed=0
# A package this script installed never stays behind, whatever fails.
cleanup() {
    [ $installed = 0 ] || dpkg -r dissabbiatore >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() {
    echo "FAILED: $*" >&2
    failures=$((failures + 1))
}

echo "-- lintian"
for package in "$amd64" "$arm64"; do
    # Informational tags are shown, not failed on.
    status=0
    output=$(TMPDIR=$work lintian --fail-on error,warning --display-info "$package" 2>&1) || status=$?
    output=$(grep -v '^running with root privileges' <<<"$output" || true)
    [ -z "$output" ] || echo "$output"
    if [ $status = 0 ]; then
        echo "$(basename "$package"): no error, no warning"
    else
        fail "lintian $(basename "$package")"
    fi
done

echo "-- the manual pages"
for page in "$source_dir/man/dissabbiatore.1" "$source_dir/man/it/dissabbiatore.1"; do
    output=$( { groff -ww -z -man "$page" && mandoc -T lint -W style "$page"; } 2>&1) || fail "lint of $page"
    [ -z "$output" ] || fail "lint of $page: $output"
done
echo "groff -ww and mandoc -T lint: nothing to say"
dpkg-deb -x "$amd64" "$work/unpacked"

echo "-- the documentation"
docs=$work/unpacked/usr/share/doc/dissabbiatore
[ "$(head -n 1 "$docs/copyright")" = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] ||
    fail "copyright is not in the machine-readable format"
grep -qx 'License: Expat' "$docs/copyright" || fail "copyright names no Expat licence"
for file in README.md.gz changelog.gz esempio-risposte.txt; do [ -f "$docs/$file" ] || fail "no $file in $docs"; done
# Installed elsewhere, the manual pages name the documentation's folder there.
if [ -n "$build" ]; then
    cmake --install "$build" --prefix "$work/local" >/dev/null
    for page in "$work"/local/share/man/man1/dissabbiatore.1.gz "$work"/local/share/man/it/man1/dissabbiatore.1.gz; do
        shown=$(zcat "$page" | MANWIDTH=200 man -l - 2>/dev/null)
        grep -qF "$work/local/share/doc/dissabbiatore/esempio-risposte.txt" <<<"$shown" ||
            fail "$page does not name the answers under $work/local"
        ! grep -qF "/usr/share/doc" <<<"$shown" || fail "$page names /usr/share/doc"
    done
    [ -f "$work/local/share/doc/dissabbiatore/esempio-risposte.txt" ] || fail "no answers under $work/local"
fi
echo "the documentation: copyright in Debian's format, README, changelog, answers; pages for their prefix"
# The completions where each shell looks for them, and read cleanly there.
share=$work/unpacked/usr/share
bash -n "$share/bash-completion/completions/dissabbiatore" || fail "bash's completion"
zsh -n "$share/zsh/vendor-completions/_dissabbiatore" || fail "zsh's completion"
fish -n "$share/fish/vendor_completions.d/dissabbiatore.fish" || fail "fish's completion"
bash -c 'source "$1" && complete -p dissabbiatore' bash "$share/bash-completion/completions/dissabbiatore" >/dev/null ||
    fail "bash's completion does not complete dissabbiatore"
echo "the completions for bash, zsh and fish: in place and read cleanly"

# The program at PROGRAM (a command, words allowed) against the golden
# transcript of the worked example, and its --version.
check_program() {  # what, then the command
    local what=$1 before=$failures
    shift
    [ "$("$@" --version)" = "dissabbiatore $version" ] || fail "$what: --version"
    "$@" <"$golden/worked_example.in" >"$work/out" 2>"$work/err" || fail "$what: the worked example's status"
    cmp -s "$work/out" "$golden/worked_example.out" || fail "$what: the worked example's transcript"
    [ ! -s "$work/err" ] || fail "$what: standard error: $(cat "$work/err")"
    [ $failures != "$before" ] || echo "$what: --version and the worked example as expected"
}

echo "-- the amd64 package"
# One test command at a time installs it (two checkouts may test at once);
# only root installs it, and the lock is in the system's folder for locks.
if [ "$(id -u)" = 0 ]; then
    exec 9>/run/lock/dissabbiatore-packages.lock
    flock 9
fi
if [ "$(id -u)" = 0 ] && ! dpkg-query -W -f='${db:Status-Status}' dissabbiatore 2>/dev/null | grep -q '^installed$'; then
    installed=1
    dpkg -i "$amd64" >/dev/null
    dpkg-query -L dissabbiatore >"$work/files"
    [ "$(command -v dissabbiatore)" = /usr/bin/dissabbiatore ] || fail "dissabbiatore is not /usr/bin/dissabbiatore on PATH"
    check_program "installed, from PATH" dissabbiatore
    [ "$(man -w dissabbiatore)" = /usr/share/man/man1/dissabbiatore.1.gz ] || fail "man -w dissabbiatore: $(man -w dissabbiatore 2>&1)"
    [ "$(man -w -L it dissabbiatore)" = /usr/share/man/it/man1/dissabbiatore.1.gz ] ||
        fail "man -w -L it dissabbiatore: $(man -w -L it dissabbiatore 2>&1)"
    man -L it dissabbiatore 2>/dev/null | grep -q '^SINTASSI' || fail "man -L it shows no Italian page"
    echo "man -w: both manual pages"
    dpkg -r dissabbiatore >/dev/null
    installed=0
    status=$(dpkg-query -W -f='${db:Status-Status}' dissabbiatore 2>/dev/null || true)
    [ -z "$status" ] || [ "$status" = not-installed ] || fail "dpkg -r: the package is still known as $status"
    left=0
    while read -r path; do
        if [ -e "$path" ] && { [ ! -d "$path" ] || [[ $path == */dissabbiatore ]]; }; then
            fail "left after dpkg -r: $path"
            left=1
        fi
    done <"$work/files"
    [ $left = 1 ] || echo "dpkg -r: nothing of the package left"
else
    echo "(not root, or a dissabbiatore package already installed: unpacked, not installed)"
    check_program "unpacked" "$work/unpacked/usr/bin/dissabbiatore"
fi

flock -u 9

echo "-- the arm64 package, under qemu"
dpkg-deb -x "$arm64" "$work/arm64"
check_program "arm64, unpacked" qemu-aarch64-static -L /usr/aarch64-linux-gnu -E LD_LIBRARY_PATH=/usr/aarch64-linux-gnu/lib \
    "$work/arm64/usr/bin/dissabbiatore"

[ $failures = 0 ] || { echo "packages: $failures failed" >&2; exit 1; }
echo "packages: passed"
