#!/usr/bin/env bash
# Installs the build into a temporary prefix and builds and runs small C programs against the
# installed libraries, found through pkg-config: one per library, and one built with the
# compile line of README.md exactly as it stands there. Checks the libraries' file names,
# sonames, versions and that they carry no debug information.
# Usage: install_test.sh <build folder> <test source folder> [extra compiler flags]
set -euo pipefail
build=$1
src=$2
extra=${3:-}
readme="$src/../../README.md"
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
unset PKG_CONFIG_PATH

fail=0
failed() {
  echo "$*"
  fail=1
}
for f in bin/sonavix include/axo.h include/BrelkMath.h lib/udev/rules.d/60-sonavix-ftdi.rules; do
  [ -e "$prefix/$f" ] || failed "not installed: $f"
done
pcdir=$(dirname "$(find "$prefix" -name axo.pc | head -n 1)")
libdir=$(dirname "$(find "$prefix" -name libaxo.so | head -n 1)")
export PKG_CONFIG_PATH="$pcdir"

math_version=""
passed=0
for lib in BrelkMath axo; do
  client=$([ "$lib" = axo ] && echo axo_client || echo math_client)
  # shellcheck disable=SC2046,SC2086
  if cc $extra $(pkg-config --cflags "$lib") "$src/$client.c" $(pkg-config --libs "$lib") -o "$prefix/$client" &&
     out=$(LD_LIBRARY_PATH="$libdir" SONAVIX_FTDI=virtual QT_QPA_PLATFORM=offscreen "$prefix/$client"); then
    passed=$((passed + 1))
    [ "$lib" = BrelkMath ] && math_version=$(sed -n 's/.* Version: \([^ ]*\) .*/\1/p' <<<"$out")
  else
    failed "$lib: the C program could not be built or failed"
  fi
done

# Each library: the real file is named after the version its pkg-config file gives, the soname
# is the major version, the development link and the soname link lead to the real file, and no
# debug information is left.
for lib in axo BrelkMath; do
  version=$(pkg-config --modversion "$lib")
  major=${version%%.*}
  real="$libdir/lib$lib.so.$version"
  if [ ! -f "$real" ] || [ -L "$real" ]; then
    failed "$lib: no library file lib$lib.so.$version for the pkg-config version $version"
    continue
  fi
  soname=$(readelf -d "$real" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
  [ "$soname" = "lib$lib.so.$major" ] || failed "$lib: soname '$soname', not lib$lib.so.$major"
  for link in "lib$lib.so" "lib$lib.so.$major"; do
    { [ -L "$libdir/$link" ] && [ "$(readlink -f "$libdir/$link")" = "$(readlink -f "$real")" ]; } ||
      failed "$lib: $link is not a link to lib$lib.so.$version"
  done
  if readelf -S --wide "$real" | grep -q '\.debug_'; then
    failed "$lib: the installed library still carries debug information"
  fi
  passed=$((passed + 1))
done
[ "$math_version" = "$(pkg-config --modversion BrelkMath)" ] ||
  failed "BrelkMath: BMath_Version says '$math_version', the pkg-config file $(pkg-config --modversion BrelkMath)"

# README's compile line, pasted as it stands (only the install folder filled in), in a shell
# without PKG_CONFIG_PATH; the program finds the libraries through the line's rpath.
pattern='^ {4}.*cc myprog\.c.*pkg-config'
line=$(grep -E "$pattern" "$readme" | sed -e 's/^ *//' || true)
if [ "$(grep -cE "$pattern" "$readme" || true)" != 1 ]; then
  failed "README: not exactly one compile line"
else
  work="$prefix/readme"
  mkdir -p "$work"
  cat >"$work/myprog.c" <<'PROG'
#include <BrelkMath.h>
#include <axo.h>
#include <stdio.h>
#include <string.h>

int main(void)
{
    char version[512];
    BMath_Version(version);
    const int rc = last_error();
    printf("%.80s / last error %d\n", version, rc);
    return strncmp(version, "Brelk Mathematics Library", 25) == 0 && rc == -1 ? 0 : 1;
}
PROG
  if [ -n "$extra" ]; then
    # shellcheck disable=SC2086
    cc() { command cc $extra "$@"; }
    export -f cc
    export extra
  fi
  if (cd "$work" && env -u PKG_CONFIG_PATH bash -c "${line//<dir>/$prefix}") &&
     (cd "$work" && SONAVIX_FTDI=virtual QT_QPA_PLATFORM=offscreen ./myprog); then
    passed=$((passed + 1))
  else
    failed "README: the compile line failed or its program did: $line"
  fi
fi

# The component "libraries" alone: libraries, headers and pkg-config files, not the program.
lonly="$prefix/libraries-only"
cmake --install "$build" --prefix "$lonly" --component libraries >/dev/null
for f in include/axo.h include/BrelkMath.h; do
  [ -e "$lonly/$f" ] || failed "component libraries: $f not installed"
done
[ -n "$(find "$lonly" -name 'libaxo.so.*' -type f 2>/dev/null)" ] && [ -n "$(find "$lonly" -name BrelkMath.pc 2>/dev/null)" ] ||
  failed "component libraries: a library or pkg-config file is missing"
[ ! -e "$lonly/bin/sonavix" ] || failed "component libraries: installed the program"

echo "$passed passed, fail=$fail"
exit $fail
