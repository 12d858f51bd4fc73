# shellcheck shell=bash
# Sourced by the scripts that build. quietly COMMAND...: runs it with its output held back, so
# that a build that goes well stays quiet; when it fails, prints the whole of that output and
# the command, and ends the script with status 1.
quietly() {
  local log
  if ! log="$("$@" 2>&1)"; then
    printf '%s\n' "$log" >&2
    echo "${0##*/}: failed: $*" >&2
    exit 1
  fi
}
