# shellcheck shell=bash
# Sourced by the scripts that build. own_build_folders DIR...: each build folder must be the
# caller's to write, every file and folder in it included (those that root's run left in a
# user's checkout are not; links are left aside, their targets may be missing), or, where it
# does not exist yet, its parent must be. Otherwise says whose the first such file is and
# what to do, and ends the script with status 1, before CMake would print a screen of errors
# about it.
own_build_folders() {
  local folder blocked
  for folder in "$@"; do
    if [ -e "$folder" ]; then
      blocked="$(find "$folder" ! -type l ! -writable -print -quit 2>/dev/null)"
      [ -n "$blocked" ] || continue
      echo "${0##*/}: $folder is not yours to write: $blocked belongs to $(stat -c %U "$blocked")." >&2
      echo "  As $(stat -c %U "$blocked"), remove it (rm -rf $folder), then run again." >&2
    else
      blocked="$(dirname "$folder")"
      [ -w "$blocked" ] && continue
      echo "${0##*/}: cannot make $folder: $blocked belongs to $(stat -c %U "$blocked")." >&2
      echo "  Run it in a checkout of your own." >&2
    fi
    exit 1
  done
}
