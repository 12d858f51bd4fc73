#!/usr/bin/env bash
# tools/ensure-packages as a user without root, with a package that is missing: stand-ins for
# apt-get and sudo on a PATH that holds nothing else of theirs, so that nothing is installed
# and each case decides what the script may reach. As root the cases run as nobody.
#   ensure_packages_test.sh ENSURE_PACKAGES
set -euo pipefail
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
# A copy the unprivileged user can reach wherever the checkout lies (/root, say).
script="$work/ensure-packages"
install -m 755 "$1" "$script"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# What the script may call, and nothing else: no real sudo, no real apt-get.
mkdir "$work/bin"
for tool in bash dpkg-query id env true; do ln -s "$(type -P "$tool")" "$work/bin/$tool"; done
stand_in() {  # stand_in NAME BODY
  printf '#!/bin/bash\n%s\n' "$2" >"$work/bin/$1"
  chmod 755 "$work/bin/$1"
}
stand_in apt-get 'echo "apt-get $*" >>"$CALLS"'
absent=lumavex-test-absent-package  # no such package is installed anywhere

# run_case SUDO_BODY [ARGUMENT...]: runs the script for the arguments (by default the absent
# package and the installed bash) as an unprivileged user; leaves its status, its error output
# and the calls it made.
run_case() {
  local arguments=("${@:2}")
  [ $# -gt 1 ] || arguments=("$absent" bash)
  rm -f "$work/bin/sudo" "$work/calls"
  [ -z "$1" ] || stand_in sudo "$1"
  local as_user=()
  [ "$(id -u)" -ne 0 ] || as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
  : >"$work/calls"
  chmod 666 "$work/calls"
  status=0
  "${as_user[@]}" env -i PATH="$work/bin" CALLS="$work/calls" HOME="$work" \
    "$script" "${arguments[@]}" 2>"$work/err" || status=$?
  err="$(cat "$work/err")"
  calls="$(cat "$work/calls")"
}

# No sudo at all: the missing package and the one command to install it (the package lists
# read first: they may be empty), as root through su.
run_case ""
[ "$status" -eq 1 ] || fail "without sudo: status $status"
[[ "$err" == *"missing Debian packages: lumavex-test-absent-package"* ]] || fail "without sudo: $err"
[[ "$err" == *"su -c 'apt-get update && apt-get install --no-install-recommends lumavex-test-absent-package'"* ]] ||
  fail "without sudo, no su command: $err"
[[ "$err" != *"sudo apt-get"* && "$err" != *" bash"* ]] || fail "without sudo, names sudo or bash: $err"
[ -z "$calls" ] || fail "without sudo, called: $calls"

# A sudo that asks for a password: `sudo -n` fails; the command is the sudo one, nothing runs.
run_case 'echo "sudo: a password is required" >&2; exit 1'
[ "$status" -eq 1 ] || fail "sudo with a password: status $status"
[[ "$err" == *"  sudo apt-get update && sudo apt-get install --no-install-recommends lumavex-test-absent-package"* ]] ||
  fail "sudo with a password: $err"
[ -z "$calls" ] || fail "sudo with a password, called: $calls"

# A sudo that works without asking: apt-get runs through `sudo -n`, for the missing package only.
run_case '[ "$1" = -n ] || exit 1; shift; echo "sudo -n $1" >>"$CALLS"; exec "$@"'
[ "$status" -eq 0 ] || fail "working sudo: status $status: $err"
expected="sudo -n true
sudo -n apt-get
apt-get update -qq
sudo -n env
apt-get install -y -qq --no-install-recommends lumavex-test-absent-package"
[ "$calls" = "$expected" ] || fail "working sudo, calls:
$calls"

# --tests stands for the test and benchmark libraries: with a dpkg-query that finds nothing
# installed, each is named missing after the build's own packages, and the word itself is not.
mv "$work/bin/dpkg-query" "$work/dpkg-query"
stand_in dpkg-query 'exit 1'
run_case "" --tests "$absent"
mv "$work/dpkg-query" "$work/bin/dpkg-query"
[[ "$err" == *"missing Debian packages: cmake ninja-build g++ libncurses-dev robin-map-dev pkg-config libgtest-dev libgmock-dev libbenchmark-dev libvterm-dev lumavex-test-absent-package"* ]] ||
  fail "--tests: $err"
[[ "$err" != *"--tests"* ]] || fail "--tests taken for a package: $err"

[ "$failures" -eq 0 ] && echo "ensure-packages without root: all cases pass"
exit $((failures > 0))
