#!/usr/bin/env bash
# scripts/setup beside another package install: stand-ins for dpkg-query (every package
# missing), apt-get (records its calls) and sudo, and a lock file of the test's own that a
# second process holds as apt would.
# Usage: setup_test.sh <scripts/setup>
set -euo pipefail
setup=$1
tmp=$(mktemp -d)
holder=
cleanup() {
  [ -n "$holder" ] && kill "$holder" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT

mkdir "$tmp/bin"
lock=$tmp/lock-frontend
touch "$lock"
cat >"$tmp/bin/dpkg-query" <<'END'
#!/usr/bin/env bash
exit 1
END
cat >"$tmp/bin/apt-get" <<END
#!/usr/bin/env bash
# The lock must be free when apt-get starts.
if flock -n "$lock" true; then state=free; else state=held; fi
echo "\$state \$*" >>"$tmp/apt.log"
END
cat >"$tmp/bin/sudo" <<'END'
#!/usr/bin/env bash
exec "$@"
END
chmod +x "$tmp/bin/"*

fail=0
failed() {
  echo "FAILED: $*"
  fail=1
}
run_setup() { # extra environment..., then the group
  env PATH="$tmp/bin:$PATH" SONAVIX_SETUP_LOCKS="$lock" "$@"
}

# Holds the lock until a line arrives on the fifo release.
mkfifo "$tmp/held" "$tmp/release"
hold_lock() {
  flock "$lock" bash -c "echo held >'$tmp/held'; read -r _ <'$tmp/release'" &
  holder=$!
  read -r _ <"$tmp/held"
}

# 1. The lock is held: the set-up says that it waits, starts apt-get only once the other
# install has let the lock go, and passes apt its lock timeout.
hold_lock
: >"$tmp/apt.log"
released=no
last=
while IFS= read -r line; do
  echo "  $line"
  last=$line
  if [ "$released" = no ] && [[ "$line" == *"another package install holds $lock; waiting for it to end"* ]]; then
    [ -s "$tmp/apt.log" ] && failed "apt-get ran while the lock was held"
    echo go >"$tmp/release"
    released=yes
  fi
done < <(run_setup bash "$setup" desktop 2>&1; echo "exit $?")
[ "$released" = yes ] || echo go >"$tmp/release"
wait "$holder" || true
holder=
[ "$released" = yes ] || failed "the set-up did not say that it waits for the lock"
[ "$last" = "exit 0" ] || failed "the set-up ended with '$last'"
grep -q '^free -o DPkg::Lock::Timeout=600 update' "$tmp/apt.log" || failed "no update with the lock timeout: $(cat "$tmp/apt.log")"
grep -q '^free -o DPkg::Lock::Timeout=600 install .*openbox xdotool imagemagick x11-utils' "$tmp/apt.log" ||
  failed "no install of the desktop group with the lock timeout: $(cat "$tmp/apt.log")"
grep -q '^held' "$tmp/apt.log" && failed "apt-get ran while the lock was held: $(cat "$tmp/apt.log")"

# 2. The lock stays held past the timeout: the set-up ends with a message and code 1, without
# apt-get.
hold_lock
: >"$tmp/apt.log"
code=0
out=$(run_setup SONAVIX_SETUP_LOCK_TIMEOUT=1 bash "$setup" 2>&1) || code=$?
echo "$out" | sed 's/^/  /'
echo go >"$tmp/release"
wait "$holder" || true
holder=
[ "$code" = 1 ] || failed "exit code $code after the timeout"
[[ "$out" == *"$lock is still held after 1 s"* ]] || failed "no message after the timeout"
[ -s "$tmp/apt.log" ] && failed "apt-get ran while the lock was held: $(cat "$tmp/apt.log")"

# 3. An unknown group is refused before anything is installed.
code=0
out=$(run_setup bash "$setup" bogus 2>&1) || code=$?
[ "$code" = 2 ] && [[ "$out" == *"unknown group 'bogus'"* ]] || failed "unknown group: code $code, '$out'"
[ -s "$tmp/apt.log" ] && failed "apt-get ran for an unknown group"

[ "$fail" = 0 ] || exit 1
echo "setup_test: all checks held"
