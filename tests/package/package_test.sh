#!/usr/bin/env bash
# Builds the Debian package from a built tree, unpacks it into a temporary root and checks
# what it installs: the two programs, the menu entry, the icons, the AppStream record,
# the dependencies, and the two validators on the files as installed.
# usage: package_test.sh BUILD_DIR INSTALL_PREFIX
set -euo pipefail
build=$1
prefix=${2#/}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack failed"; }
deb=$work/out/quelbrin_2.0.4.0_amd64.deb
[ -f "$deb" ] || { ls "$work/out" >&2; fail "no package named the Debian way"; }

root=$work/root
dpkg-deb -x "$deb" "$root"
for file in \
    bin/quelbrin bin/quelbrin-decode \
    share/applications/jp.example.quelbrin.desktop \
    share/metainfo/jp.example.quelbrin.metainfo.xml \
    share/icons/hicolor/scalable/apps/quelbrin.svg; do
  [ -f "$root/$prefix/$file" ] || fail "missing $prefix/$file"
done
for size in 16 22 24 32 48 64 128 256; do
  png=$root/$prefix/share/icons/hicolor/${size}x${size}/apps/quelbrin.png
  [ -f "$png" ] || fail "no ${size}x${size} icon"
  # PNG header: the width and height are the big-endian words at bytes 16 and 20.
  read -r w0 w1 w2 w3 h0 h1 h2 h3 < <(od -An -tu1 -j16 -N8 "$png")
  width=$(( (w0 << 24) | (w1 << 16) | (w2 << 8) | w3 ))
  height=$(( (h0 << 24) | (h1 << 16) | (h2 << 8) | h3 ))
  [ "$width $height" = "$size $size" ] || fail "${size}x${size} icon is $width x $height"
done
[ -x "$root/$prefix/bin/quelbrin" ] || fail "quelbrin is not executable"
echo '%41' | "$root/$prefix/bin/quelbrin-decode" | grep -qx A || fail "the packaged quelbrin-decode does not decode"

entry=$root/$prefix/share/applications/jp.example.quelbrin.desktop
grep -qx 'Exec=quelbrin %f' "$entry" || fail "the menu entry does not pass the file"
grep -qx 'MimeType=text/plain;' "$entry" || fail "the menu entry does not open text files"
for key in 'Name' 'Name\[ja\]' 'Comment' 'Comment\[ja\]'; do
  grep -q "^$key=" "$entry" || fail "the menu entry has no $key"
done
desktop-file-validate "$entry" || fail "desktop-file-validate"
appstreamcli validate --no-net "$root/$prefix/share/metainfo/jp.example.quelbrin.metainfo.xml" ||
  fail "appstreamcli validate"
grep -q '<id>jp.example.quelbrin</id>' "$root/$prefix/share/metainfo/jp.example.quelbrin.metainfo.xml" ||
  fail "AppStream id"
for tag in name summary; do
  grep -q "<$tag xml:lang=\"ja\">" "$root/$prefix/share/metainfo/jp.example.quelbrin.metainfo.xml" ||
    fail "the AppStream record has no Japanese $tag"
done

depends=$(dpkg-deb -f "$deb" Depends)
for package in fonts-ipafont-gothic qt6-translations-l10n libqt6widgets6 libqt6svg6 libc6 libstdc++6; do
  tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/ .*//' | grep -qxF "$package" ||
    fail "Depends lacks $package: $depends"
done
[ "$(dpkg-deb -f "$deb" Package)" = quelbrin ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = 2.0.4.0 ] || fail "package version"
echo "package ok: $(basename "$deb"), Depends: $depends"
