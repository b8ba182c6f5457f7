#!/usr/bin/env bash
# Builds the Debian source package and the two packages as scripts/dev package does, runs
# lintian on all of them and checks what they hold: the source without build output, the
# programs without RUNPATH, the manual pages, the shell completions, the menu entry, the
# icons, the AppStream record and the dependencies (none on Qt for the command). As root it
# then installs them, uses them as a normal user, runs debian/tests with autopkgtest and
# removes them again.
# usage: package_test.sh SOURCE_DIR VERSION
set -euo pipefail
source_dir=$1
version=$2

work=$(mktemp -d)
chmod 755 "$work"
installed=
cleanup() {
  if [ -n "$installed" ]; then
    DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq quelbrin quelbrin-decode >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$source_dir/scripts/make_debs" "$work/out"
arch=$(dpkg --print-architecture)
window=$work/out/quelbrin_${version}_$arch.deb
command=$work/out/quelbrin-decode_${version}_$arch.deb
dsc=$work/out/quelbrin_$version.dsc
tarball=$work/out/quelbrin_$version.tar.xz
changes=$work/out/quelbrin_${version}_$arch.changes
for file in "$window" "$command" "$dsc" "$tarball" "$changes" \
    "$work/out/quelbrin_${version}_$arch.buildinfo" \
    "$work/out/quelbrin-dbgsym_${version}_$arch.deb" \
    "$work/out/quelbrin-decode-dbgsym_${version}_$arch.deb"; do
  [ -f "$file" ] || { ls "$work/out" >&2; fail "no $(basename "$file")"; }
done

# The source package and every binary one the .changes lists: not an error, a warning or a
# hardening tag of any severity.
lintian --pedantic --display-info --tag-display-limit 0 "$changes" >"$work/lintian.txt" 2>&1 || true
cat "$work/lintian.txt"
if grep -E '^[EW]: |hardening' "$work/lintian.txt"; then fail "lintian"; fi

# ---- The source package: the sources and debian/, no build output ----
tar -tf "$tarball" | sed 's|^[^/]*/||' >"$work/source.txt"
for file in CMakeLists.txt debian/control debian/tests/control data/completion/bash/quelbrin-decode \
    tests/package/package_test.sh scripts/build_in_chroot; do
  grep -qxF "$file" "$work/source.txt" || fail "the source package lacks $file"
done
if grep -E '^(\.git|build[^/]*|obj-[^/]*|debian/(tmp|\.debhelper|quelbrin[^/]*))/' "$work/source.txt"; then
  fail "the source package holds build output"
fi
# The Build-Depends the unit tests need, kept out of a nocheck build.
grep -qE '^Build-Depends:.*libgtest-dev <!nocheck>' "$dsc" || fail "the .dsc: $(grep ^Build-Depends "$dsc")"
grep -qx 'Testsuite: autopkgtest' "$dsc" || fail "the .dsc names no autopkgtest"

field() { dpkg-deb -f "$1" "$2"; }
names() { tr ',|' '\n\n' | sed 's/^ *//; s/[ (].*//' | sed '/^$/d'; }
has_dependency() {  # has_dependency DEB FIELD PACKAGE
  field "$1" "$2" | names | grep -qxF "$3" || fail "$(basename "$1") $2 lacks $3: $(field "$1" "$2")"
}

# ---- quelbrin-decode: the command alone, nothing of Qt ----
root=$work/decode
dpkg-deb -x "$command" "$root"
expected="usr/bin/quelbrin-decode
usr/share/bash-completion/completions/quelbrin-decode
usr/share/doc/quelbrin-decode/changelog.gz
usr/share/doc/quelbrin-decode/copyright
usr/share/lintian/overrides/quelbrin-decode
usr/share/man/ja/man1/quelbrin-decode.1.gz
usr/share/man/man1/quelbrin-decode.1.gz
usr/share/zsh/vendor-completions/_quelbrin-decode"
actual=$(cd "$root" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
[ "$actual" = "$expected" ] || fail "quelbrin-decode holds: $actual"
echo '%41' | "$root/usr/bin/quelbrin-decode" | grep -qx A || fail "the packaged quelbrin-decode does not decode"
# Neither the package's own dependencies nor theirs, however deep, bring in Qt.
deps=$(field "$command" Depends | names)
# shellcheck disable=SC2086
if apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks \
    --no-replaces --no-enhances $deps | grep -iE 'libqt|qt6'; then
  fail "quelbrin-decode pulls in Qt: $(field "$command" Depends)"
fi

# ---- quelbrin: the window ----
root=$work/window
dpkg-deb -x "$window" "$root"
for file in \
    usr/bin/quelbrin usr/share/man/man1/quelbrin.1.gz usr/share/man/ja/man1/quelbrin.1.gz \
    usr/share/applications/jp.example.quelbrin.desktop \
    usr/share/metainfo/jp.example.quelbrin.metainfo.xml \
    usr/share/icons/hicolor/scalable/apps/quelbrin.svg usr/share/doc/quelbrin/copyright \
    usr/share/bash-completion/completions/quelbrin usr/share/zsh/vendor-completions/_quelbrin; do
  [ -f "$root/$file" ] || fail "quelbrin lacks /$file"
done
for file in usr/bin/quelbrin-decode usr/share/bash-completion/completions/quelbrin-decode \
    usr/share/zsh/vendor-completions/_quelbrin-decode; do
  if [ -e "$root/$file" ]; then fail "quelbrin holds /$file of quelbrin-decode too"; fi
done
for size in 16 22 24 32 48 64 128 256; do
  png=$root/usr/share/icons/hicolor/${size}x${size}/apps/quelbrin.png
  [ -f "$png" ] || fail "no ${size}x${size} icon"
  # PNG header: the width and height are the big-endian words at bytes 16 and 20.
  read -r w0 w1 w2 w3 h0 h1 h2 h3 < <(od -An -tu1 -j16 -N8 "$png")
  width=$(( (w0 << 24) | (w1 << 16) | (w2 << 8) | w3 ))
  height=$(( (h0 << 24) | (h1 << 16) | (h2 << 8) | h3 ))
  [ "$width $height" = "$size $size" ] || fail "${size}x${size} icon is $width x $height"
done
for program in "$root/usr/bin/quelbrin" "$work/decode/usr/bin/quelbrin-decode"; do
  if readelf -d "$program" | grep -E 'RPATH|RUNPATH'; then fail "$(basename "$program") has a run path"; fi
done

entry=$root/usr/share/applications/jp.example.quelbrin.desktop
for line in 'Exec=quelbrin %f' 'MimeType=text/plain;' 'StartupNotify=true' 'StartupWMClass=quelbrin'; do
  grep -qxF "$line" "$entry" || fail "the menu entry lacks $line"
done
for key in 'Name' 'Name\[ja\]' 'Comment' 'Comment\[ja\]'; do
  grep -q "^$key=" "$entry" || fail "the menu entry has no $key"
done
desktop-file-validate "$entry" || fail "desktop-file-validate"
appstreamcli validate --pedantic --no-net "$root/usr/share/metainfo/jp.example.quelbrin.metainfo.xml" ||
  fail "appstreamcli validate"
for line in '<project_license>MIT</project_license>' '<url type="homepage">https://quelbrin.example.jp/</url>'; do
  grep -qF "$line" "$root/usr/share/metainfo/jp.example.quelbrin.metainfo.xml" ||
    fail "the AppStream record lacks $line"
done
grep -q '<id>jp.example.quelbrin</id>' "$root/usr/share/metainfo/jp.example.quelbrin.metainfo.xml" ||
  fail "AppStream id"
for tag in name summary; do
  grep -q "<$tag xml:lang=\"ja\">" "$root/usr/share/metainfo/jp.example.quelbrin.metainfo.xml" ||
    fail "the AppStream record has no Japanese $tag"
done

for package in fonts-ipafont-gothic fonts-japanese-gothic qt6-translations-l10n libqt6widgets6 \
    libqt6svg6 libc6 libstdc++6; do
  has_dependency "$window" Depends "$package"
done
has_dependency "$window" Recommends quelbrin-decode
for deb in "$window" "$command"; do
  [ "$(field "$deb" Version)" = "$version" ] || fail "$(basename "$deb") version"
  [ "$(field "$deb" Homepage)" = "https://quelbrin.example.jp/" ] || fail "$(basename "$deb") homepage"
done

# ---- Installed by root, used by a normal user, removed ----
if [ "$(id -u)" != 0 ]; then
  echo "package ok (not root: not installed)"
  exit 0
fi
installed=1
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$command" >/dev/null
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$window" >/dev/null
home=$work/home
mkdir "$home"
chown nobody "$home"
as_user() { runuser -u nobody -- env -i PATH=/usr/bin:/bin HOME="$home" LANG=C.UTF-8 "$@"; }
[ "$(printf 'q=%%E3%%81%%82%%E3%%81%%84\n' | as_user quelbrin-decode --encoding=utf-8)" = 'q=あい' ] ||
  fail "the installed quelbrin-decode does not decode"
as_user man -w quelbrin-decode >/dev/null || fail "man quelbrin-decode finds no page"
# Each shell finds the completions by the program's name where it looks for them: bash's
# loader in bash-completion's folder, zsh's compinit in its default fpath.
for program in quelbrin-decode quelbrin; do
  loaded=$(as_user bash -c '. /usr/share/bash-completion/bash_completion
    _completion_loader "$1"; complete -p "$1"' sh "$program")
  [ "$loaded" = "complete -F _${program//-/_} $program" ] || fail "bash loads for $program: $loaded"
  [ "$(as_user zsh -f -c 'autoload -Uz compinit; compinit -u -D; print -r -- $_comps[$1]' zsh "$program")" = "_$program" ] ||
    fail "zsh's compinit finds no completion for $program"
done
ini=$home/.config/quelbrin/quelbrin.ini
[ "$(as_user quelbrin --settings-path)" = "$ini" ] || fail "the installed window keeps its settings elsewhere"
printf '%%41\n' >"$home/in.txt"
# Started with a file, quit with Ctrl+Q: the settings are written where --settings-path said.
as_user xvfb-run -a sh -c '
  quelbrin "$1" &
  window=$(timeout 30 xdotool search --sync --onlyvisible --name "^Quelbrin\$" | head -n 1)
  sleep 1
  xdotool windowfocus --sync "$window"
  xdotool key ctrl+q
  wait $!' sh "$home/in.txt" || fail "the installed window did not start and end cleanly"
[ -f "$ini" ] || fail "no settings in $ini"
# debian/tests, as autopkgtest runs them on the packages just installed.
autopkgtest --no-built-binaries "$dsc" -- null >"$work/autopkgtest.txt" 2>&1 ||
  { cat "$work/autopkgtest.txt" >&2; fail "autopkgtest"; }
DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq quelbrin quelbrin-decode >/dev/null
installed=
for program in /usr/bin/quelbrin /usr/bin/quelbrin-decode; do
  if [ -e "$program" ]; then fail "$program is still there after removal"; fi
done
[ -f "$ini" ] || fail "removing the packages removed a user's settings"
echo "package ok: $(basename "$window"), $(basename "$command")"
