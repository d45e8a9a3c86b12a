#!/usr/bin/env bash
# Installs the build into a temporary prefix and builds and runs a small C program against
# each installed library, found through pkg-config.
# Usage: install_test.sh <build folder> <test source folder> [extra compiler flags]
set -euo pipefail
build=$1
src=$2
extra=${3:-}
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

fail=0
for f in bin/sonavix include/axo.h include/BrelkMath.h lib/udev/rules.d/60-sonavix-ftdi.rules; do
  [ -e "$prefix/$f" ] || { echo "not installed: $f"; fail=1; }
done
pcdir=$(dirname "$(find "$prefix" -name axo.pc | head -n 1)")
libdir=$(dirname "$(find "$prefix" -name libaxo.so | head -n 1)")
export PKG_CONFIG_PATH="$pcdir"

passed=0
for lib in BrelkMath axo; do
  client=$([ "$lib" = axo ] && echo axo_client || echo math_client)
  # shellcheck disable=SC2046,SC2086
  if cc $extra $(pkg-config --cflags "$lib") "$src/$client.c" $(pkg-config --libs "$lib") -o "$prefix/$client" &&
     LD_LIBRARY_PATH="$libdir" SONAVIX_FTDI=virtual QT_QPA_PLATFORM=offscreen "$prefix/$client"; then
    passed=$((passed + 1))
  else
    echo "$lib: the C program could not be built or failed"
    fail=1
  fi
done
echo "$passed passed, $((2 - passed)) failed"
exit $fail
