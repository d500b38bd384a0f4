#!/bin/sh
# package_test.sh BUILD_DIR: builds the kit's Debian package from a built tree, as a user would
# with "cpack -G DEB", and checks the files it installs, its dependencies and its manual pages.
set -eu
build="$1"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT

if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1; then
  cat "$out/cpack.log"
  exit 1
fi
deb="$(ls "$out"/*.deb)"
failed=0
fail() {
  echo "FAIL: $*"
  failed=1
}

# Every file the package installs, directories left out.
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort >"$out/files"
sort >"$out/expected" <<'LIST'
./usr/bin/logcompare
./usr/bin/randtest
./usr/bin/relayclient
./usr/bin/relayserver
./usr/bin/textxor
./usr/lib/systemd/system/koven-relayserver.service
./usr/share/applications/koven-logcompare.desktop
./usr/share/applications/koven-randtest.desktop
./usr/share/applications/koven-relayclient.desktop
./usr/share/applications/koven-relayserver.desktop
./usr/share/applications/koven-textxor.desktop
./usr/share/doc/koven-kit/changelog.gz
./usr/share/doc/koven-kit/copyright
./usr/share/icons/hicolor/scalable/apps/koven-logcompare.svg
./usr/share/icons/hicolor/scalable/apps/koven-randtest.svg
./usr/share/icons/hicolor/scalable/apps/koven-relayclient.svg
./usr/share/icons/hicolor/scalable/apps/koven-relayserver.svg
./usr/share/icons/hicolor/scalable/apps/koven-textxor.svg
./usr/share/man/man1/logcompare.1.gz
./usr/share/man/man1/randtest.1.gz
./usr/share/man/man1/relayclient.1.gz
./usr/share/man/man1/relayserver.1.gz
./usr/share/man/man1/textxor.1.gz
LIST
if ! diff -u "$out/expected" "$out/files"; then fail "file list differs (- expected, + packaged)"; fi

# The programs run on Qt's widgets and need a platform plugin to show a window.
depends="$(dpkg-deb -f "$deb" Depends)"
for needed in libqt6core6 libqt6gui6 libqt6widgets6 qt6-qpa-plugins; do
  case ", $depends," in
    *", $needed "* | *", $needed,"*) ;;
    *) fail "Depends lacks $needed: $depends" ;;
  esac
done

# Each manual page is the program's own help: its options and what it is.
dpkg-deb -x "$deb" "$out/root"
for tool in relayserver relayclient randtest logcompare textxor; do
  page="$(gzip -dc "$out/root/usr/share/man/man1/$tool.1.gz")"
  for part in ".B ${tool}" "\\-\\-help" "\\-\\-version" ".SH NAME" ".SH ENVIRONMENT"; do
    case "$page" in
      *"$part"*) ;;
      *) fail "$tool.1 lacks '$part'" ;;
    esac
  done
done
# Each entry is valid without a hint (two main categories, for one, list a program twice in
# menus) and names the window class its program's windows carry, so that docks tie the windows
# to the entry.
for tool in relayserver relayclient randtest logcompare textxor; do
  entry="$out/root/usr/share/applications/koven-$tool.desktop"
  if ! remarks="$(desktop-file-validate "$entry" 2>&1)"; then
    echo "$remarks"
    fail "koven-$tool.desktop is not valid"
  elif [ -n "$remarks" ]; then
    echo "$remarks"
    fail "desktop-file-validate remarks on koven-$tool.desktop"
  fi
  grep -qx "StartupWMClass=$tool" "$entry" || fail "koven-$tool.desktop lacks StartupWMClass=$tool"
done

# The server's service unit: valid as the service manager reads it, against the packaged tree
# (its program must be there) with the system's own targets beside it, and confined well:
# systemd-analyze rates its exposure from 0 (least) to 10, and 2.0 is the most allowed here.
unit=koven-relayserver.service
units="$out/root/usr/lib/systemd/system"
for target in /lib/systemd/system/*.target /lib/systemd/system/*.slice; do
  [ -e "$units/$(basename "$target")" ] || cp "$target" "$units/"
done
if ! systemd-analyze verify --man=no --root="$out/root" "$unit" >"$out/verify.log" 2>&1; then
  cat "$out/verify.log"
  fail "systemd-analyze verify refuses $unit"
fi
systemd-analyze security --offline=yes --root="$out/root" "$unit" >"$out/security.log" 2>&1 || true
exposure="$(sed -n 's/.*Overall exposure level for [^:]*: \([0-9.]*\).*/\1/p' "$out/security.log")"
echo "$unit: exposure $exposure"
if [ -z "$exposure" ] || ! awk -v e="$exposure" 'BEGIN { exit !(e <= 2.0) }'; then
  cat "$out/security.log"
  fail "$unit is rated ${exposure:-?}, more than 2.0"
fi

# Debian's own checks of a package: no errors.
if ! lintian --fail-on error --tag-display-limit 0 "$deb" >"$out/lintian.log" 2>&1; then
  cat "$out/lintian.log"
  fail "lintian reports errors"
fi
exit "$failed"
