#!/usr/bin/env bash
# `cmake --install --prefix` into a folder that stands for /usr/local (bin/ and share/man/
# there before): the pages name the documents under that prefix, no lintian override is put
# outside a package, and the README's uninstall line leaves only what was there before.
#   install_test.sh CMAKE BUILD_DIR README
set -euo pipefail
cmake="$1" build="$2" readme="$3"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
prefix="$work/local"
mkdir -p "$prefix/bin" "$prefix/share/man"
before="$(cd "$prefix" && find . | sort)"

"$cmake" --install "$build" --prefix "$prefix" >/dev/null
for file in bin/kctwrx09 bin/lumavex share/man/man1/kctwrx09.1 share/man/man1/lumavex.1 \
  share/doc/lumavex/README.md share/doc/lumavex/examples/LONG.TXT share/doc/lumavex/docs/main.svg; do
  [ -f "$prefix/$file" ] || fail "not installed: $file"
done
[ ! -e "$prefix/share/lintian" ] || fail "a lintian override outside a package"
for page in "$prefix"/share/man/man1/*.1; do
  grep -qx "\.IR $prefix/share/doc/lumavex/examples ," "$page" || fail "$page does not name $prefix's samples"
  ! grep -qE '@[A-Z_]+@' "$page" || fail "$page keeps a template's mark: $(grep -E '@[A-Z_]+@' "$page")"
done
grep -qx "$prefix/share/man/man1/lumavex.1" "$build/install_manifest.txt" || fail "the manifest lacks the pages"

# The README's line, for this build folder and prefix.
line="$(grep -m 1 '^    xargs rm -f < build-run/install_manifest.txt' "$readme")" || fail "the README has no uninstall line"
line="${line//build-run/$build}"
(cd "$work" && eval "${line//\/usr\/local/$prefix}")
after="$(cd "$prefix" && find . | sort)"
[ "$after" = "$before" ] || fail "left after the uninstall line:
$(diff <(echo "$before") <(echo "$after") || true)"
