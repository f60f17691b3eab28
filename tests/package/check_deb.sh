#!/usr/bin/env bash
# Builds the Debian package from a build folder and checks it as a user's
# apt and Debian's own checker would see it: the files and where they land,
# their owners and modes, the control fields (above all the run-time
# dependencies no tool can find), the display mode's description and the
# menu entry as installed, and no error from lintian. Exit 77 (a skip) when
# the Debian tools are missing.
#
#   check_deb.sh <cpack> <build-dir> <version> <path under /usr>...
set -euo pipefail
# A command that stops the script says so, instead of a silent failure.
trap 'echo "FAIL: line $LINENO: $BASH_COMMAND exited with $?"' ERR

cpack="$1" build="$2" version="$3"
shift 3
expected=("$@")

for tool in dpkg-deb dpkg dpkg-shlibdeps lintian; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (scripts/install-deps.sh installs it)"
    exit 77
  fi
done

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

out="$build/package-check"
rm -rf "$out"
mkdir -p "$out"
trap 'rm -rf "$out"' EXIT
(cd "$build" && "$cpack" -G DEB -B "$out" >"$out/cpack.log" 2>&1) || {
  cat "$out/cpack.log"
  echo "FAIL: cpack"
  exit 1
}

arch="$(dpkg --print-architecture)"
deb="$out/quibkaraoke_${version}_${arch}.deb"
if [ ! -f "$deb" ]; then
  echo "FAIL: no $(basename "$deb"); cpack made:"
  ls "$out"
  exit 1
fi

# --- files: every expected one, nothing outside /usr or under /usr/local ---
listing="$(dpkg-deb -c "$deb")"
paths="$(awk '{print $6}' <<<"$listing")"
for p in "${expected[@]}"; do
  grep -qxF "./usr/$p" <<<"$paths" || fail "missing /usr/$p"
done
grep -v -e '^\./$' -e '^\./usr/' <<<"$paths" | sed 's/^/  outside \/usr: /' | grep . && fail "files outside /usr"
grep -e '^\./usr/local/' <<<"$paths" | sed 's/^/  /' | grep . && fail "files under /usr/local"

# --- owners and modes: root, 0755 directories and the program, 0644 the rest ---
while read -r mode owner _ _ _ path _; do
  case "$path" in
    */) want=drwxr-xr-x ;;
    ./usr/bin/quibkaraoke) want=-rwxr-xr-x ;;
    *) want=-rw-r--r-- ;;
  esac
  [ "$mode" = "$want" ] || fail "$path has mode $mode, not $want"
  [ "$owner" = "root/root" ] || fail "$path is owned by $owner"
done <<<"$listing"

# --- control fields ---
field() { dpkg-deb -f "$deb" "$1"; }
declare -A want_field=(
  [Package]=quibkaraoke
  [Version]="$version"
  [Architecture]="$arch"
  [Section]=x11
  [Priority]=optional
)
for f in "${!want_field[@]}"; do
  got="$(field "$f")"
  [ "$got" = "${want_field[$f]}" ] || fail "$f is '$got', not '${want_field[$f]}'"
done
for f in Maintainer Homepage; do
  [ -n "$(field "$f")" ] || fail "no $f field"
done
# With pipefail, a reader that stops early (head, grep -q) can kill the writer
# with SIGPIPE and fail the whole script without a word: read everything.
synopsis="$(field Description | sed -n 1p)"
[ "$synopsis" = "karaoke screen saver that plays your songs with their lyrics" ] ||
  fail "synopsis is '$synopsis'"
[ "$(field Description | wc -l)" -ge 5 ] || fail "the long description is missing"

# Each entry must be one of Depends' alternatives, as the package names it.
depends="$(field Depends | tr ',' '\n' | sed 's/^ *//; s/ *(.*//')"
for dep in gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-ugly \
  gstreamer1.0-plugins-bad gstreamer1.0-libav gstreamer1.0-alsa gstreamer1.0-pulseaudio \
  'timgm6mb-soundfont | sf2-soundfont-gm' fonts-ipafont-gothic fonts-wqy-microhei \
  fonts-liberation fonts-comic-neue qt6-qpa-plugins \
  libqt6core6 libqt6gui6 libqt6widgets6 libasound2 libzip4 libuchardet0 libxcb-shm0; do
  grep -qxF "$dep" <<<"$depends" || fail "Depends lacks '$dep'"
done
grep -q '^libgstreamer1.0-0' <<<"$depends" || fail "Depends lacks libgstreamer1.0-0"
grep -q '^libjpeg62-turbo' <<<"$depends" || fail "Depends lacks libjpeg62-turbo"

# --- the installed files that other programs read ---
tree="$out/tree"
dpkg-deb -x "$deb" "$tree"
xml="$tree/usr/share/xscreensaver/config/quibkaraoke.xml"
grep -qF '<screensaver name="quibkaraoke" _label="QUIB Karaoke">' "$xml" ||
  fail "the display mode is not named quibkaraoke / QUIB Karaoke"
grep -qF '<command arg="--root"/>' "$xml" || fail "the display mode is not started with --root"
if command -v xmllint >/dev/null; then
  xmllint --noout "$xml" || fail "the display mode's description is not well-formed XML"
fi
desktop="$tree/usr/share/applications/quibkaraoke.desktop"
grep -qxF 'Exec=quibkaraoke /c' "$desktop" || fail "the menu entry does not open the settings"
grep -qxF 'Categories=Settings;DesktopSettings;' "$desktop" ||
  fail "the menu entry's categories are '$(grep '^Categories=' "$desktop")'"
cmp -s "$tree/usr/share/quibkaraoke/demo/01-starlight-walk_t.txt" \
  "$(dirname "$0")/../../resources/demo/01-starlight-walk_t.txt" ||
  fail "the packaged demo lyrics differ from the source"
zcat "$tree/usr/share/doc/quibkaraoke/changelog.gz" | sed -n 1p |
  grep -qxF "quibkaraoke ($version) unstable; urgency=medium" || fail "changelog's first line"
if command -v file >/dev/null; then
  [[ "$(file -b "$tree/usr/bin/quibkaraoke")" == *", stripped"* ]] || fail "the program is not stripped"
fi

# --- Debian's checker: warnings are listed in the README, errors fail ---
lintian_out="$(lintian --tag-display-limit 0 "$deb" 2>&1)" || true
echo "lintian:"
sed 's/^/  /' <<<"$lintian_out"
grep -q '^E:' <<<"$lintian_out" && fail "lintian reports errors"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "OK: $(basename "$deb"), $(grep -c . <<<"$paths") entries"
