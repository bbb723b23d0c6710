#!/usr/bin/env bash
# The Windows packages, checked under Wine in a prefix of their own:
# - the zip holds the programs, and every DLL they and their DLLs and plugins import is
#   either in it or part of Windows; both programs start from the unpacked folder;
# - the installer, run silently twice (the second time over the first, as an upgrade),
#   installs into Program Files, makes the Start menu entry, the "Apps & features" entry
#   and the "Open with" entries for .001, leaves the type's default and another program's
#   "Open with" entry alone, and both programs start from there;
# - the uninstaller, run silently, removes every file, the folder, the menu entry and
#   every key and value the installer wrote, and nothing else.
#   check_windows_packages.sh WINE OBJDUMP CMAKE ZIP SETUP VERSION
set -euo pipefail
wine=$1 objdump=$2 cmake=$3 zip=$(realpath "$4") setup=$(realpath "$5") version=$6

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
scratch=$(mktemp -d)
export WINEPREFIX=$scratch/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
wineboot -i >/dev/null 2>&1
drive_c=$WINEPREFIX/drive_c
# Whether a DLL is Windows' own: an API set, which the loader resolves without a file, or
# a file of the system folder (the file system is case-sensitive).
system_dll() {
  case ${1,,} in api-ms-win-* | ext-ms-win-*) return 0 ;; esac
  [ -n "$(find "$drive_c/windows/system32" -maxdepth 1 -iname "$1" -print -quit)" ]
}
# wine's reg prints CRLF lines.
reg_query() { "$wine" reg query "$@" 2>/dev/null | tr -d '\r'; }
reg_has() { "$wine" reg query "$@" >/dev/null 2>&1; }

echo "-- the zip"
mkdir "$scratch/unzipped"
(cd "$scratch/unzipped" && "$cmake" -E tar xf "$zip")
folder=$scratch/unzipped/fendro-$version
for f in fendro.exe fendro-cli.exe Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll platforms/qwindows.dll \
  platforms/qoffscreen.dll styles/qwindowsvistastyle.dll LICENSE.txt licenses/Qt/LGPL-3.0-only.txt; do
  [ -f "$folder/$f" ] || fail "the zip has no $f"
done
[ ! -e "$folder/Qt6Test.dll" ] || fail "the zip ships the tests' Qt6Test.dll"
while IFS= read -r -d '' binary; do
  while read -r dll; do
    [ -n "$(find "$folder" -maxdepth 1 -iname "$dll" -print -quit)" ] ||
      system_dll "$dll" ||
      fail "${binary#"$folder"/} needs $dll, which is neither in the zip nor part of Windows"
  done < <("$objdump" -p "$binary" | awk '/DLL Name:/ { print $3 }')
done < <(find "$folder" \( -iname '*.exe' -o -iname '*.dll' \) -print0)
for program in fendro fendro-cli; do
  out=$("$wine" "$folder/$program.exe" --version | tr -d '\r')
  [ "$out" = "$program $version" ] || fail "$program.exe --version from the zip printed '$out'"
done

echo "-- install, twice"
classes='HKCU\Software\Classes'
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Fendro'
# Another program's hold on .001: its default and its own "Open with" entry.
"$wine" reg add "$classes\\.001" /ve /d Other.Archive /f >/dev/null
"$wine" reg add "$classes\\.001\\OpenWithProgids" /v Other.Archive /d "" /f >/dev/null
for round in 1 2; do
  "$wine" "$setup" /S || fail "the installer failed (round $round)"
done
installed=$drive_c/Program\ Files/Fendro
for f in fendro.exe fendro-cli.exe Qt6Widgets.dll platforms/qwindows.dll uninstall.exe; do
  [ -f "$installed/$f" ] || fail "not installed: $f"
done
menu=$drive_c/ProgramData/Microsoft/Windows/Start\ Menu/Programs/Fendro.lnk
[ -f "$menu" ] || fail "no Start menu entry"
for program in fendro fendro-cli; do
  out=$("$wine" "C:\\Program Files\\Fendro\\$program.exe" --version | tr -d '\r')
  [ "$out" = "$program $version" ] || fail "the installed $program.exe --version printed '$out'"
done
reg_query "$uninstall_key" /v DisplayVersion | grep -qF "$version" || fail "no Apps & features entry"
reg_query "$uninstall_key" /v UninstallString | grep -qF 'C:\Program Files\Fendro\uninstall.exe' ||
  fail "Apps & features entry without its uninstaller"
reg_has "$classes\\.001\\OpenWithProgids" /v Fendro.SplitSet || fail "Fendro not offered for .001"
reg_query "$classes\\Fendro.SplitSet\\shell\\open\\command" /ve |
  grep -qF '"C:\Program Files\Fendro\fendro.exe" "%1"' || fail "the type's command is not the installed fendro.exe"
reg_query "$classes\\Applications\\fendro.exe\\shell\\open\\command" /ve |
  grep -qF '"C:\Program Files\Fendro\fendro.exe" "%1"' || fail "no Applications entry for fendro.exe"
reg_query "$classes\\.001" /ve | grep -qF Other.Archive || fail "after the install, .001's default is no longer another program's"

echo "-- uninstall"
# The uninstaller copies itself away and runs from there: wait for the prefix to be idle.
"$wine" "C:\\Program Files\\Fendro\\uninstall.exe" /S || fail "the uninstaller failed"
wineserver -w
[ ! -e "$installed" ] || fail "left behind: $(cd "$installed" && find . | sort | tr '\n' ' ')"
[ ! -e "$menu" ] || fail "the Start menu entry is left"
! reg_has "$uninstall_key" || fail "the Apps & features entry is left"
! reg_has "$classes\\.001\\OpenWithProgids" /v Fendro.SplitSet || fail "the .001 Open with entry is left"
! reg_has "$classes\\Fendro.SplitSet" || fail "the Fendro.SplitSet type is left"
! reg_has "$classes\\Applications\\fendro.exe" || fail "the Applications entry is left"
reg_query "$classes\\.001" /ve | grep -qF Other.Archive || fail "after the uninstall, .001's default is no longer another program's"
reg_has "$classes\\.001\\OpenWithProgids" /v Other.Archive || fail "the uninstaller took another program's entry"
echo "passed"
