#!/usr/bin/env bash
# A release rebuilds bit for bit: tools/release run twice on a commit, from
# clones in folders of different depth, each with its temporary folders
# inside it and the second begun when the first has ended, gives the same
# SHA256SUMS.
#   release_twice.sh [COMMIT]   (HEAD by default)
set -euo pipefail
source_dir=$(realpath "$(dirname "$0")/../..")
commit=$(git -C "$source_dir" rev-parse "${1:-HEAD}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
release() {  # a folder to clone into; the release lands in its dist/
    local folder=$1
    mkdir -p "$folder/tmp"
    git clone -q --no-local "$source_dir" "$folder/clone"
    git -C "$folder/clone" checkout -q "$commit"
    TMPDIR=$folder/tmp "$folder/clone/tools/release" "$folder/dist" >/dev/null
}
release "$work/a"
release "$work/b/one/two/three"
if cmp -s "$work/a/dist/SHA256SUMS" "$work/b/one/two/three/dist/SHA256SUMS"; then
    echo "release twice: the same SHA256SUMS:"
    sed 's/^/    /' "$work/a/dist/SHA256SUMS"
    exit 0
fi
echo "FAILED: the two releases differ:"
diff "$work/a/dist/SHA256SUMS" "$work/b/one/two/three/dist/SHA256SUMS" || true
exit 1
