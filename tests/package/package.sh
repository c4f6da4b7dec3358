#!/usr/bin/env bash
# The Debian package, checked as Debian checks packages and then used: builds it with CPack from
# this build, runs lintian on it, checks its dependencies came from the shared libraries, unpacks
# it into a scratch root (dpkg -x, nothing installed on the machine), validates the desktop entry
# and the AppStream file it holds, checks the icons, the Access reader helper, the translations and
# the .accdb MIME type (built with update-mime-database, resolved with gio), checks that the
# font it depends on covers the completion message, and runs the smoke test on the unpacked
# gridloader: its window under Xvfb on a sample db1.mdb and on an Access file named on the
# command line, closed with exit code 0. It leaves nothing in the temporary folder.
#
# Usage: package.sh BUILD_DIR SMOKE_SH MAKE-SAMPLE-DB WM-DELETE
# lintian warnings fail the test too, except the ones named in kept_warnings (each with its reason).
set -uo pipefail

build=$1
smoke=$2
makedb=$3
wmdelete=$4

# Kept lintian warnings, each with why it stays:
kept_warnings=(
)

fail() {
  echo "FAIL: $*"
  exit 1
}

for tool in cpack dpkg-deb dpkg-shlibdeps lintian desktop-file-validate appstreamcli file fc-list update-mime-database; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/deps installs it)"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/gl-package.XXXXXX") || fail "no temporary folder"
trap 'rm -rf "$work"' EXIT
# The tools' own temporary files (lintian's mldbm-elf-*) go into the work folder too.
mkdir -p "$work/tmp"

# 1. The package, from this build's install rules.
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack failed"; }
deb=$(find "$work/out" -maxdepth 1 -name 'gridloader_*.deb' | head -n1)
[ -n "$deb" ] || { cat "$work/cpack.log"; fail "cpack wrote no gridloader_*.deb"; }
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes"
dpkg-deb --field "$deb"

# 2. Its dependencies are the shared libraries' packages, as dpkg-shlibdeps found them.
depends=$(dpkg-deb --field "$deb" Depends)
# The program's libraries, and the helper's: mdbtools' library (which brings GLib) and libseccomp.
for needed in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libsqlite3-0 libmdb3 libseccomp2; do
  echo "$depends" | tr ',' '\n' | awk '{print $1}' | grep -qxF "$needed" || fail "Depends lacks $needed: $depends"
done

# Qt's own translations (the standard buttons in the user's language) and the MIME database's
# trigger, which reads the .accdb type.
for needed in qt6-translations-l10n shared-mime-info; do
  echo "$depends" | tr ',' '\n' | awk '{print $1}' | grep -qxF "$needed" || fail "Depends lacks $needed: $depends"
done

# 2b. A font for the completion message: one group of alternatives, each a font package whose
# fonts cover its characters (those installed here are checked with fontconfig).
message_charset="8cc7 6599 5df2 6349 5b8c" # 資料已捉完
fonts=$(echo "$depends" | tr ',' '\n' | grep -E '(^|[ |])fonts-' | sed 's/^ *//') ||
  fail "Depends names no font for the completion message: $depends"
echo "font dependency: $fonts"
checked=0
for alternative in $(echo "$fonts" | tr '|' ' '); do
  case $alternative in fonts-*) ;; *) continue ;; esac
  if ! dpkg-query -W -f='${Status}' "$alternative" 2>/dev/null | grep -q "install ok installed"; then
    echo "font $alternative: not installed here, not checked"
    continue
  fi
  covering=$(fc-list ":charset=$message_charset" file | sed 's/: *$//' | grep -xF -f <(dpkg -L "$alternative")) ||
    fail "no font of $alternative covers 資料已捉完"
  echo "font $alternative: covers 資料已捉完 in $(echo "$covering" | head -n1)"
  checked=$((checked + 1))
done
[ "$checked" -gt 0 ] || fail "no font of the dependency $fonts is installed here to check (scripts/deps installs one)"

# 3. lintian: no error, and no warning beyond the kept ones.
suppress=$(IFS=,; echo "${kept_warnings[*]}")
TMPDIR=$work/tmp lintian --fail-on error,warning ${suppress:+--suppress-tags "$suppress"} "$deb" >"$work/lintian.log" 2>&1
lintian_rc=$?
echo "--- lintian:"
cat "$work/lintian.log"
[ "$lintian_rc" = 0 ] || fail "lintian reported errors or warnings"

# 4. Unpacked into a scratch root: every file at its place.
root=$work/root
dpkg -x "$deb" "$root" || fail "dpkg -x failed"
echo "--- files:"
(cd "$root" && find . -type f -o -type l | sort)
for f in usr/bin/gridloader \
         usr/libexec/gridloader/gridloader-access-reader \
         usr/share/applications/gridloader.desktop \
         usr/share/metainfo/invalid.gridloader.gridloader.metainfo.xml \
         usr/share/icons/hicolor/32x32/apps/gridloader.png \
         usr/share/icons/hicolor/64x64/apps/gridloader.png \
         usr/share/icons/hicolor/128x128/apps/gridloader.png \
         usr/share/man/man1/gridloader.1.gz \
         usr/share/doc/gridloader/copyright \
         usr/share/doc/gridloader/changelog.gz \
         usr/share/gridloader/translations/gridloader_zh_TW.qm \
         usr/share/gridloader/translations/gridloader_zh_CN.qm \
         usr/share/mime/packages/gridloader-accdb.xml; do
  [ -f "$root/$f" ] || fail "the package holds no $f"
done
for f in usr/bin/gridloader usr/libexec/gridloader/gridloader-access-reader; do
  [ -x "$root/$f" ] || fail "$f is not executable"
done
for size in 32 64 128; do
  png=$root/usr/share/icons/hicolor/${size}x${size}/apps/gridloader.png
  file -b "$png" | grep -q "PNG image data, $size x $size," || fail "$png: $(file -b "$png")"
done

# 5. The desktop entry and the AppStream description, with their own validators; the entry starts
# the installed program and names the installed icon.
desktop=$root/usr/share/applications/gridloader.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate rejected gridloader.desktop"
grep -qx 'Exec=gridloader %f' "$desktop" || fail "the desktop entry does not start gridloader with the file opened"
grep -qx 'MimeType=application/vnd.ms-access;application/x-msaccess;application/x-msaccess-accdb;application/vnd.sqlite3;application/x-sqlite3;' "$desktop" ||
  fail "the desktop entry does not offer to open Access and SQLite files: $(grep MimeType "$desktop")"
grep -qx 'Icon=gridloader' "$desktop" || fail "the desktop entry does not name the icon gridloader"
grep -qx 'Categories=Office;Database;' "$desktop" || fail "the desktop entry's categories are not Office;Database;"
TMPDIR=$work/tmp appstreamcli validate --no-net "$root/usr/share/metainfo/invalid.gridloader.gridloader.metainfo.xml" ||
  fail "appstreamcli rejected the metainfo file"

# 5b. The .accdb type: the MIME database built from the package's definition (as dpkg's trigger
# builds it on an install) knows it by name and by content, and the desktop entry names it. With
# GLib's gio (what file managers ask), a file of each kind resolves to it in a scratch data folder.
mime=$work/xdg/mime
mkdir -p "$mime/packages"
cp "$root/usr/share/mime/packages/gridloader-accdb.xml" "$mime/packages/"
update-mime-database "$mime" || fail "update-mime-database rejected gridloader-accdb.xml"
grep -q '^[0-9]*:application/x-msaccess-accdb:\*\.accdb$' "$mime/globs2" ||
  fail "the MIME database has no *.accdb glob: $(cat "$mime/globs2")"
grep -q 'application/x-msaccess-accdb' "$mime/magic" || fail "the MIME database has no magic for .accdb files"
grep -q '^MimeType=.*application/x-msaccess-accdb;' "$desktop" || fail "the desktop entry does not name the .accdb type"
if command -v gio >/dev/null; then
  mkdir -p "$work/xdg/files"
  { printf '\0\1\0\0Standard ACE DB\0'; head -c 2048 /dev/zero; } >"$work/xdg/files/Report 2024.accdb"
  cp "$work/xdg/files/Report 2024.accdb" "$work/xdg/files/report-without-extension"
  for f in "Report 2024.accdb" report-without-extension; do
    type=$(XDG_DATA_HOME=$work/xdg XDG_DATA_DIRS=/usr/share gio info -a standard::content-type "$work/xdg/files/$f" |
      sed -n 's/^ *standard::content-type: //p')
    [ "$type" = application/x-msaccess-accdb ] || fail "gio takes $f for ${type:-nothing}, not application/x-msaccess-accdb"
  done
fi

# 6. The unpacked program, run as a user runs it.
TMPDIR=$work/tmp "$smoke" "$root/usr/bin/gridloader" "$makedb" "$wmdelete"
