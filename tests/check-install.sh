#!/bin/sh
# Installs the built program into a temporary prefix, starts the installed program without a
# display, then builds the Debian package and checks what it declares and holds, and that Debian's
# package checker finds no error in it.
set -eu
build=${1:?build folder}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null

for f in bin/zotowl bin/zotowl-sim share/applications/zotowl.desktop share/doc/zotowl/README.md \
         share/zotowl/monitoring/alerts.yml share/zotowl/monitoring/dashboard.json \
         share/zotowl/monitoring/web-config.yml \
         lib/systemd/system/zotowl.service lib/systemd/catalog/zotowl.catalog; do
  [ -f "$prefix/$f" ] || fail "$f not installed"
done
[ -x "$prefix/bin/zotowl" ] || fail "bin/zotowl is not executable"

desktop="$prefix/share/applications/zotowl.desktop"
grep -qx 'Name=ZOT-OWL v3' "$desktop" || fail "desktop entry without its name"
grep -qx 'Exec=zotowl' "$desktop" || fail "desktop entry does not start zotowl"
grep -qx 'Icon=zotowl' "$desktop" || fail "desktop entry without its icon"
grep -qx 'Categories=Network;Monitor;' "$desktop" || fail "desktop entry without its categories"
grep -q '^Comment=.*監視' "$desktop" || fail "desktop entry without its Japanese comment"

# Width and height of a PNG: the two big-endian words at bytes 16 and 20.
for size in 16 32 48 64 128 256; do
  png="$prefix/share/icons/hicolor/${size}x${size}/apps/zotowl.png"
  [ -f "$png" ] || fail "icon $size not installed"
  dims=$(od -An -tu1 -j16 -N8 "$png" | awk '{ print $1*16777216+$2*65536+$3*256+$4 "x" $5*16777216+$6*65536+$7*256+$8 }')
  [ "$dims" = "${size}x${size}" ] || fail "icon $size is $dims"
done

version=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prefix/bin/zotowl" --version)
[ "$version" = "ZOT-OWL v3 Version 3.07" ] || fail "installed program says '$version'"
version=$(QT_QPA_PLATFORM=offscreen "$prefix/bin/zotowl" -platform offscreen --version)
[ "$version" = "ZOT-OWL v3 Version 3.07" ] || fail "installed program with Qt options says '$version'"

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/package/zotowl_3.07_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || { ls "$work/package"; fail "no zotowl_3.07_*.deb"; }
info=$(dpkg-deb --info "$deb")
echo "$info" | grep -q '^ Package: zotowl$' || fail "package name: $info"
echo "$info" | grep -q '^ Version: 3.07$' || fail "package version: $info"
echo "$info" | grep -q '^ Depends:.*libqt6widgets6' || fail "library dependencies missing: $info"
echo "$info" | grep -q '^ Depends:.*qt6-qpa-plugins' || fail "platform plugins not required: $info"
contents=$(dpkg-deb --contents "$deb")
for f in ./usr/bin/zotowl ./usr/bin/zotowl-sim ./usr/share/applications/zotowl.desktop \
         ./usr/share/icons/hicolor/256x256/apps/zotowl.png ./usr/share/icons/hicolor/16x16/apps/zotowl.png \
         ./usr/share/doc/zotowl/README.md; do
  echo "$contents" | grep -q " $f\$" || fail "$f not in the package"
done
for f in ./usr/share/man/man1/zotowl.1.gz ./usr/share/man/man1/zotowl-sim.1.gz \
         ./usr/share/doc/zotowl/copyright ./usr/share/doc/zotowl/changelog.gz \
         ./usr/share/zotowl/monitoring/alerts.yml ./usr/share/zotowl/monitoring/dashboard.json \
         ./usr/share/zotowl/monitoring/web-config.yml \
         ./usr/lib/systemd/system/zotowl.service ./usr/lib/systemd/catalog/zotowl.catalog; do
  echo "$contents" | grep -q " $f\$" || fail "$f not in the package"
done

# Debian's package checker: errors fail the check; warnings and notes are shown (README lists
# the ones that stay and why).
command -v lintian >/dev/null || fail "lintian is not installed (scripts/install-deps installs it)"
lintian_status=0
lintian --fail-on error "$deb" >"$work/lintian.log" 2>&1 || lintian_status=$?
cat "$work/lintian.log"
[ "$lintian_status" -eq 0 ] || fail "lintian reports errors (or could not read the package)"
echo "installed layout, installed program and package are as expected: $(basename "$deb")"
