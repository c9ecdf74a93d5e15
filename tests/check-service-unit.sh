#!/bin/sh
# The shipped service unit as systemd reads it: systemd-analyze verify finds nothing to say, the
# sandbox's exposure score stays at or below 2.0 ("OK"), the README shows the unit as shipped, and
# the journal catalog compiles with an entry for every system-log code the README and the sources
# name.
# Exit 77 (skipped) when systemd-analyze is missing.
set -eu
source_dir=${1:?source folder}
unit="$source_dir/install/systemd/zotowl.service"
catalog="$source_dir/install/systemd/zotowl.catalog"
fail() { echo "FAIL: $*"; exit 1; }

if ! command -v systemd-analyze >/dev/null; then
  echo "SKIP: systemd-analyze not found (Debian package systemd; scripts/install-deps installs it)"
  exit 77
fi
[ -f "$unit" ] || fail "$unit missing"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# verify checks that the programs exist: the one the package installs is stood in for by true.
sed 's|/usr/bin/zotowl|/usr/bin/true|g' "$unit" >"$work/zotowl.service"
status=0
systemd-analyze verify --man=no "$work/zotowl.service" >"$work/verify.log" 2>&1 || status=$?
cat "$work/verify.log"
[ "$status" -eq 0 ] || fail "systemd-analyze verify exit code $status"
[ ! -s "$work/verify.log" ] || fail "systemd-analyze verify has remarks (unknown or unparsable settings)"

systemd-analyze security --offline=true --no-pager "$unit" >"$work/security.log" 2>&1 || true
grep -v '^✓' "$work/security.log"
score=$(sed -n 's/.*Overall exposure level for zotowl.service: \([0-9.]*\).*/\1/p' "$work/security.log")
[ -n "$score" ] || fail "no exposure level in the output of systemd-analyze security"
awk -v s="$score" 'BEGIN { exit !(s <= 2.0) }' || fail "exposure level $score is above 2.0"

grep -q '^Type=notify$' "$unit" || fail "the unit does not wait for the station's readiness"
grep -q '^WatchdogSec=' "$unit" || fail "the unit sets no watchdog"

# The README shows the unit as it is shipped.
awk '/^## Running as a system service/ { section = 1 } section && /^```ini$/ { shown = 1; next }
     shown && /^```$/ { exit } shown { print }' "$source_dir/README.md" >"$work/readme.service"
cmp -s "$work/readme.service" "$unit" || { diff "$work/readme.service" "$unit" || true; fail "the README shows another unit"; }

# The catalog compiles, and every code has its entry.
mkdir -p "$work/root/usr/lib/systemd/catalog" "$work/root/var/lib/systemd/catalog"
cp "$catalog" "$work/root/usr/lib/systemd/catalog/"
journalctl --root="$work/root" --update-catalog || fail "journalctl cannot compile the catalog"
journalctl --root="$work/root" --list-catalog >"$work/catalog.list"
headers=$(grep -c '^-- ' "$catalog")
[ "$(wc -l <"$work/catalog.list")" -eq "$headers" ] || fail "the compiled catalog lacks entries of the file"
codes=$( (grep -o '^| [0-9]\{1,4\} |' "$source_dir/README.md" | tr -d '| ';
          grep -rhoE 'Code = [0-9]+;' "$source_dir/src" | tr -dc '0-9\n') | sort -nu)
for code in $codes; do
  id=$(printf '7a1c4e0b95d2463f8e6b%012d' "$code")
  grep -q "^$id " "$work/catalog.list" || fail "no catalog entry for system-log code $code ($id)"
done
echo "unit verified, exposure level $score, catalog of $headers codes"
