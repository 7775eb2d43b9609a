#!/usr/bin/env bash
# Packs the built tree as a Debian package in a private folder and checks it
# with Debian's own tools: its fields and file list, lintian, the `tavlo`
# command run from the unpacked files, and an install and purge into a private
# root (the machine's own package database is never touched).
# Usage: check-deb.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/tavlo-deb.XXXXXX")
trap 'rm -rf "$work"' EXIT
# dpkg looks for ldconfig and start-stop-daemon, which a user's PATH may lack.
export PATH="$PATH:/usr/sbin:/sbin"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
finish() { echo "$failures failure(s)"; [ "$failures" -eq 0 ]; exit $?; }

# Made under a group-writable umask, which must not show in the package.
if ! (umask 002 && cpack -G DEB -B "$work/out" --config "$build/CPackConfig.cmake") >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  fail "cpack did not make the package"
  finish
fi
debs=("$work"/out/tavlo_*.deb)
if [ "${#debs[@]}" -ne 1 ] || [ ! -f "${debs[0]}" ]; then
  fail "expected one tavlo_*.deb, found: ${debs[*]}"
  finish
fi
deb=${debs[0]}
echo "package: $(basename "$deb")"

# --- control fields ---------------------------------------------------------
field() { dpkg-deb --field "$deb" "$1"; }
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
[ "$(field Package)" = tavlo ] || fail "Package is '$(field Package)'"
[ -n "$version" ] && [ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', the project's is '$version'"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture is '$(field Architecture)'"
[ "$(field Section)" = sound ] || fail "Section is '$(field Section)'"
depends=$(field Depends)
echo "Depends: $depends"
# Each one a package that either the linked libraries (found by
# dpkg-shlibdeps) or the elements and plug-ins loaded by name bring; names
# with a library's version in them are patterns.
for needed in libc6 libqt6core6 libqt6widgets6 'libgstreamer1\.0-0' 'libavformat[0-9]+' libportaudio2 \
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad gstreamer1.0-plugins-ugly \
  gstreamer1.0-libav gstreamer1.0-x gstreamer1.0-gl gstreamer1.0-alsa qt6-qpa-plugins; do
  grep -Eq "(^|, |\| )$needed( \(|,|$| \|)" <<<"$depends" || fail "Depends lacks $needed"
done
# dpkg-shlibdeps puts a version on what it found; a bare name would mean
# the libraries were listed by hand.
grep -Eq 'libqt6widgets6 \(>= [0-9]' <<<"$depends" || fail "libqt6widgets6 has no version from dpkg-shlibdeps"

# --- contents ---------------------------------------------------------------
# Lines: mode owner/group size date time ./path [-> target]
dpkg-deb --contents "$deb" >"$work/contents"
entry() { awk -v p="./$1" '$6 == p || $6 == p "/"' "$work/contents"; }
mode() { entry "$1" | awk '{print $1}'; }

[ "$(mode usr/bin/tavlo)" = lrwxrwxrwx ] || fail "usr/bin/tavlo is not a symbolic link: $(entry usr/bin/tavlo)"
target=$(entry usr/bin/tavlo | awk '{print $8}')
[ "$target" = ../lib/tavlo/tavlo ] || fail "usr/bin/tavlo points to '$target', not the program folder"
for exe in tavlo tavlo-player; do
  [ "$(mode usr/lib/tavlo/$exe)" = -rwxr-xr-x ] || fail "usr/lib/tavlo/$exe: $(entry usr/lib/tavlo/$exe)"
done
for lng in "$source"/resources/program/Language/*.lng; do
  name=$(basename "$lng")
  [ "$(mode "usr/lib/tavlo/Language/$name")" = -rw-r--r-- ] || fail "language file $name missing or not 0644"
done
for path in usr/share/applications/tavlo.desktop usr/share/applications/tavlo-audio-cd.desktop \
  usr/share/applications/tavlo-dvd.desktop \
  usr/share/metainfo/tavlo.metainfo.xml usr/share/doc/tavlo/copyright usr/share/doc/tavlo/changelog.gz \
  usr/share/man/man1/tavlo.1.gz $(for n in 16 22 24 32 48 64 128 256; do echo usr/share/icons/hicolor/${n}x${n}/apps/tavlo.png; done); do
  [ "$(mode "$path")" = -rw-r--r-- ] || fail "$path missing or not 0644: $(entry "$path")"
done
awk '$2 != "root/root" {print "FAIL: not owned by root: " $0}' "$work/contents" | tee "$work/owners"
[ -s "$work/owners" ] && fail "files not owned by root"
awk '$1 !~ /^(drwxr-xr-x|-rw-r--r--|-rwxr-xr-x|lrwxrwxrwx)$/ {print "FAIL: mode: " $0}' "$work/contents" | tee "$work/modes"
[ -s "$work/modes" ] && fail "entries with other modes than 0755 and 0644"

# Everything the install rules put under /usr is in the package, and nothing
# else.
DESTDIR="$work/stage" cmake --install "$build" --prefix /usr >/dev/null
(cd "$work/stage" && find . -mindepth 1 ! -type d | sort) >"$work/installed"
awk '$1 !~ /^d/ {print $6}' "$work/contents" | sort >"$work/packed"
if ! diff -u "$work/installed" "$work/packed" >"$work/difference"; then
  cat "$work/difference"
  fail "the package and 'cmake --install' differ (-installed +packed)"
fi

# --- lintian ------------------------------------------------------------------
lintian --no-cfg "$deb" >"$work/lintian" 2>&1
grep -v '^E: ' "$work/lintian" | sed 's/^/lintian: /'
if grep -q '^E: ' "$work/lintian"; then
  grep '^E: ' "$work/lintian"
  fail "lintian reports errors"
fi

# --- the unpacked command -------------------------------------------------------
dpkg -x "$deb" "$work/unpacked"
for exe in tavlo tavlo-player; do
  if readelf -d "$work/unpacked/usr/lib/tavlo/$exe" | grep -E 'R(UN)?PATH' | grep -q "$build"; then
    fail "$exe still looks for libraries in the build tree"
  fi
done
ffmpeg -nostdin -v error -f lavfi -i sine=frequency=440:duration=2 \
  -metadata title="Packaged Tone" -metadata artist="Deb Check" "$work/tone.flac" || fail "ffmpeg could not make a FLAC file"
info=$(env -u LD_LIBRARY_PATH "$work/unpacked/usr/bin/tavlo" --print-info "$work/tone.flac" 2>"$work/tavlo.err")
status=$?
echo "tavlo --print-info: $info"
[ "$status" -eq 0 ] || { cat "$work/tavlo.err"; fail "the unpacked tavlo exited with $status"; }
[ "$(wc -l <<<"$info")" -eq 1 ] || fail "expected one line for one file"
[ "$(awk -F'\t' '{print NF}' <<<"$info")" -eq 12 ] || fail "expected twelve fields"
for text in "Packaged Tone" "Deb Check" $'\t00:02\t' "$work/tone.flac"; do
  grep -qF "$text" <<<"$info" || fail "the line lacks '$text'"
done

# --- install and purge in a private root ---------------------------------------
root="$work/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
run_dpkg() { dpkg --root="$root" --log="$work/dpkg.log" --force-not-root --force-depends "$@"; }
if run_dpkg --install "$deb" >"$work/install.log" 2>&1; then
  [ -x "$root/usr/bin/tavlo" ] || fail "after installing, usr/bin/tavlo does not reach the program"
  [ -f "$root/usr/share/applications/tavlo.desktop" ] || fail "after installing, the desktop entry is missing"
  run_dpkg --purge tavlo >"$work/purge.log" 2>&1 || { cat "$work/purge.log"; fail "dpkg --purge failed"; }
  left=$(cd "$root" && find . -mindepth 1 ! -path ./var ! -path ./var/lib ! -path ./var/lib/dpkg ! -path './var/lib/dpkg/*')
  leftdb=$(cd "$root/var/lib/dpkg/info" && find . -name 'tavlo.*')
  [ -z "$left$leftdb" ] || fail "left behind after purge: $left $leftdb"
else
  cat "$work/install.log"
  fail "dpkg --install into a private root failed"
fi

finish
