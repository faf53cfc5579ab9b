#!/usr/bin/env bash
# A release rebuilds bit for bit: tools/release run twice on a commit, from
# clones in folders of different depth, under different umasks, time zones
# and locales, each with its temporary folders inside it and the second
# begun when the first has ended, gives the same SHA256SUMS, and packages
# that lintian finds nothing in. A release whose step fails says which, with
# its output, and leaves the earlier dist/ as it was.
#   release_twice.sh [COMMIT]   (HEAD by default)
set -euo pipefail
source_dir=$(realpath "$(dirname "$0")/../..")
commit=$(git -C "$source_dir" rev-parse "${1:-HEAD}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
clone() {  # a folder to clone into
    mkdir -p "$1/tmp"
    git clone -q --no-local "$source_dir" "$1/clone"
    git -C "$1/clone" checkout -q "$commit"
}
release() {  # a folder to clone into, the umask, the time zone, the locale; the release lands in its dist/
    local folder=$1
    clone "$folder"
    (umask "$2" && TZ=$3 LANG=$4 LC_ALL=$4 TMPDIR=$folder/tmp "$folder/clone/tools/release" "$folder/dist" >/dev/null)
}

# A step that fails: a cmake that cannot configure.
clone "$work/failing"
mkdir -p "$work/failing/bin" "$work/failing/dist"
echo earlier >"$work/failing/dist/SHA256SUMS"
printf '#!/bin/sh\necho "CMake Error: the registry cannot be reached" >&2\nexit 1\n' >"$work/failing/bin/cmake"
chmod +x "$work/failing/bin/cmake"
status=0
PATH=$work/failing/bin:$PATH TMPDIR=$work/failing/tmp "$work/failing/clone/tools/release" "$work/failing/dist" \
    >"$work/failing/out" 2>"$work/failing/err" || status=$?
if [ $status != 1 ] || ! grep -q '^tools/release: configuring package-amd64 failed' "$work/failing/err" ||
    ! grep -q 'the registry cannot be reached' "$work/failing/err" ||
    ! grep -q "^tools/release: the whole log: $work/failing/tmp/dissabbiatore-release\..*\.log" "$work/failing/err" ||
    [ "$(cat "$work/failing/dist/SHA256SUMS")" != earlier ]; then
    echo "FAILED: a release whose step fails (status $status) said:"
    cat "$work/failing/err"
    exit 1
fi
echo "a failing release: status 1, the step and its output named, dist/ as it was"

release "$work/a" 022 UTC C.UTF-8
release "$work/b/one/two/three" 002 Pacific/Kiritimati it_IT.UTF-8
second=$work/b/one/two/three/dist
if ! cmp -s "$work/a/dist/SHA256SUMS" "$second/SHA256SUMS"; then
    echo "FAILED: the two releases differ:"
    diff "$work/a/dist/SHA256SUMS" "$second/SHA256SUMS" || true
    exit 1
fi
status=0
lint=$(TMPDIR=$work lintian --fail-on error,warning "$second"/*.deb 2>&1) || status=$?
if [ $status != 0 ]; then
    echo "FAILED: lintian on the packages made under umask 002:"
    echo "$lint"
    exit 1
fi
echo "release twice: the same SHA256SUMS, lintian clean:"
sed 's/^/    /' "$work/a/dist/SHA256SUMS"
