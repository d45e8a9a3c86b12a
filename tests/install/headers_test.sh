#!/usr/bin/env bash
# Compiles a small client of both public headers as C89, C99, C11, C++11 and C++17 with GCC and
# Clang, all warnings as errors. Without Clang the GCC half runs and the test is skipped (77)
# with the reason (scripts/setup installs Clang).
# Usage: headers_test.sh <test source folder> <include folder>...
set -uo pipefail
src=$1
shift
includes=()
for dir in "$@"; do includes+=(-I "$dir"); done
flags=(-Wall -Wextra -pedantic -Werror -fsyntax-only)

fail=0
compile() { # compiler standard source
  if ! out=$("$1" "-std=$2" "${flags[@]}" "${includes[@]}" "$3" 2>&1); then
    echo "$1 -std=$2: the headers do not compile cleanly"
    echo "$out"
    fail=1
  fi
}
missing=""
for pair in gcc:g++ clang:clang++; do
  cc=${pair%%:*}
  cxx=${pair##*:}
  if ! command -v "$cc" >/dev/null || ! command -v "$cxx" >/dev/null; then
    missing="$missing $cc"
    continue
  fi
  for std in c89 c99 c11; do compile "$cc" "$std" "$src/headers_client.c"; done
  for std in c++11 c++17; do compile "$cxx" "$std" "$src/headers_client.cpp"; done
done
[ $fail = 0 ] || exit 1
if [ -n "$missing" ]; then
  echo "not installed:$missing (scripts/setup installs it); the other compilers passed"
  exit 77
fi
echo "both headers compile as C89, C99, C11, C++11 and C++17 with gcc and clang"
