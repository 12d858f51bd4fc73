#!/usr/bin/env bash
# tools/build-folders.sh as a user meets it after root ran a build in the checkout: a folder
# with a file of root's, a folder of root's, a folder still to make in a folder of root's,
# and folders that are the user's. As root the cases run as nobody.
#   build_folders_test.sh BUILD_FOLDERS_SH
set -euo pipefail
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
as_user=()
[ "$(id -u)" -ne 0 ] || as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
install -m 644 "$1" "$work/build-folders.sh"

# check FOLDER...: the function as the user, in a script named like the callers.
check() {
  status=0
  err="$("${as_user[@]}" bash -c 'source "$1"; shift; own_build_folders "$@"' run "$work/build-folders.sh" "$@" 2>&1)" ||
    status=$?
}

# The user's checkout: a build folder of its own, one still to make.
mkdir -p "$work/mine/build/sub"
touch "$work/mine/build/sub/CMakeCache.txt"
[ "$(id -u)" -ne 0 ] || chown -R nobody:nogroup "$work/mine"
check "$work/mine/build" "$work/mine/build-run"
[ "$status" -eq 0 ] && [ -z "$err" ] || fail "the user's folders: status $status: $err"

if [ "$(id -u)" -eq 0 ]; then
  # A file root left in the user's build folder: named with its owner and the fix.
  touch "$work/mine/build/sub/root.log"
  check "$work/mine/build-run" "$work/mine/build"
  [ "$status" -eq 1 ] || fail "a file of root's: status $status"
  [ "$err" = "run: $work/mine/build is not yours to write: $work/mine/build/sub/root.log belongs to root.
  As root, remove it (rm -rf $work/mine/build), then run again." ] || fail "a file of root's: $err"

  # A build folder still to make in a checkout of root's.
  mkdir "$work/roots"
  check "$work/roots/build"
  [ "$status" -eq 1 ] && [[ "$err" == "run: cannot make $work/roots/build: $work/roots belongs to root."* ]] ||
    fail "a checkout of root's: status $status: $err"
else
  echo "build_folders_test: not root: the cases of root's files are skipped" >&2
fi
[ "$failures" -eq 0 ] || exit 1
