#!/usr/bin/env bash
# The cases of the command line's tests that run the program as another
# user, with the program and its answers in a folder only their owner may
# enter, as in a clone under /root: that user must still reach them.
#   private_folder.sh COMMAND_LINE_TEST PROGRAM GOLDEN_FOLDER
set -euo pipefail
if [ "$(id -u)" != 0 ]; then
    echo "private_folder: skipped: only root can run the program as another user"
    exit 77
fi
private=$(mktemp -d)
trap 'rm -rf "$private"' EXIT
chmod 700 "$private"
cp "$2" "$private/"
cp -r "$3" "$private/golden"
status=0
"$1" "$private/$(basename "$2")" "$private/golden" --gtest_brief=1 \
    --gtest_filter='CommandLine.TheReportAsTheShellsRedirectionWouldLeaveIt' >"$private/log" 2>&1 || status=$?
cat "$private/log"
# A program of its own (not an emulator's script naming a file in the build)
# is copied where the other user can reach it: its case runs, not skipped.
if [ "$(head -c 2 "$2")" != '#!' ] && grep -q 'SKIPPED' "$private/log"; then
    echo "private_folder: the case was skipped, though the other user was given a copy of the program"
    exit 1
fi
exit $status
