#!/usr/bin/env bash
# fendro.exe on a real display under Wine (Xvfb), driven by keystrokes as a user drives it:
# it splits a file, joins the set and checksums it through its window, and the bytes on disk
# are checked. Each run is waited for on the window tree, the clipboard or the process.
#   windows_real_display.sh WINE BIN_DIR
# BIN_DIR holds fendro.exe, fendro-cli.exe and their DLLs and plugins.
set -euo pipefail
wine=$1 bin=$(realpath "$2")

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
scratch=$(mktemp -d)
xvfb=
cleanup() {
  WINEPREFIX=$scratch/prefix wineserver -k 2>/dev/null || true
  [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

# A display of our own: Xvfb names the free one it took once it accepts clients.
mkfifo "$scratch/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$scratch/display" >/dev/null 2>&1 &
xvfb=$!
read -r number <"$scratch/display"
export DISPLAY=:$number
# Wine takes names in the locale's encoding.
export LC_ALL=C.UTF-8
export WINEPREFIX=$scratch/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wineboot -i >/dev/null 2>&1
# A fresh prefix has no font for the dialog face Qt asks for (MS Shell Dlg), and Wine's
# fallback is a math face whose metrics leave the text boxes blank; Windows has its own.
for face in "MS Shell Dlg" "MS Shell Dlg 2"; do
  "$wine" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes' \
    /v "$face" /d "DejaVu Sans" /f >/dev/null 2>&1
done

data=$scratch/data
mkdir "$data"
# A name outside ASCII, as "Open with" hands it over: through the wide command line.
name="$data/café €.bin"
head -c 3000000 /dev/urandom >"$name"  # 1400 KiB parts: 3 of them
winpath() { echo "Z:${1//\//\\}"; }

# Runs the command until it succeeds: a failsafe of two minutes against a hang, not a measure.
await() {
  local until=$((SECONDS + 120))
  until "$@"; do
    [ "$SECONDS" -lt "$until" ] || fail "waited in vain for: $*"
  done
}
# The program's windows on the display (Wine names each X window's class after the program).
windows() { xdotool search --onlyvisible --classname '^fendro\.exe$' 2>/dev/null | sort; }
new_window() { dialog=$(comm -13 <(echo "$before") <(windows) | head -n 1) && [ -n "$dialog" ]; }
gone() { ! windows | grep -qx "$dialog"; }

# Starts fendro.exe with the arguments and waits for its main window to show.
start() {
  "$wine" "$bin/fendro.exe" "$@" >"$scratch/out" 2>&1 &
  app=$!
  window=$(timeout 120 xdotool search --sync --onlyvisible --name '^Fendro' | head -n 1) ||
    fail "no Fendro window came"
  xdotool windowfocus --sync "$window"
}
# Close until the program has ended: the first goes to the Main page, the next ends it, or
# during a run asks it to end after the run. Sent again each time, as the window may take a
# key given while it switches pages for none.
ended() {
  xdotool key alt+c
  ! kill -0 "$app" 2>/dev/null
}
close_and_wait() {
  await ended
  wait "$app" || fail "fendro.exe ended with $?"
}

echo "-- split (fendro FILE, then Start)"
start "$(winpath "$name")"
# Start until the set's checksum file, written last, is there: Start is off during the run,
# and a second run would write the same parts.
split_done() {
  xdotool key alt+s
  [ -f "$name.sha256" ]
}
await split_done
close_and_wait
for part in 001 002 003; do
  [ -f "$name.$part" ] || fail "no part .$part"
done
[ ! -e "$name.004" ] || fail "a fourth part"
[ "$(stat -c %s "$name.001")" = 1433600 ] || fail "the first part is not 1400 KiB"
cat "$name".00[123] | cmp - "$name" || fail "the parts are not the file"
[ -f "$name.sha256" ] || fail "no checksum file beside the parts"

echo "-- join (fendro NAME.001, then Start; the name is taken: NAME.joined)"
start "$(winpath "$name.001")"
xdotool key alt+s
close_and_wait
cmp "$name.joined" "$name" || fail "the joined file is not the file"
# The checksum step types its name into the file dialog: in ASCII, a copy of the set.
for part in 001 002 003; do cp "$name.$part" "$data/src.bin.$part"; done

echo "-- checksum (Function menu, the \"...\" button, the file dialog, Start, Copy)"
start
before=$(windows)
# The Checksum page, then its "..." button, at its place in the window's fixed layout; both
# again until the file dialog (a window of its own) shows, as a key given while the window
# switches pages may be lost. Its name box has the focus.
open_dialog() {
  xdotool key alt+f Right c
  xdotool mousemove --window "$window" 493 99 click 1
  new_window
}
await open_dialog
# The name, until the dialog takes it and goes: it may show before its box takes keys.
chosen() {
  if ! gone; then
    xdotool key ctrl+a
    xdotool type --delay 2 "$(winpath "$data/src.bin.001")"
    xdotool key Return
  fi
  gone
}
await chosen
expected=$("$wine" "$bin/fendro-cli.exe" checksum "$(winpath "$data/src.bin.001")" |
  tr -d '\r' | cut -d' ' -f1)
[[ $expected =~ ^[0-9A-F]{8}$ ]] || fail "fendro-cli printed '$expected'"
# The box is filled when the run ends: copy it until it holds the value.
# Start (again: a key given while the dialog closes may be lost; a second run changes nothing),
# then the checksum box, at its place in the window's fixed layout.
copied() {
  xdotool key alt+s
  xdotool mousemove --window "$window" 181 151 click 1 key ctrl+a ctrl+c
  shown=$(timeout 10 xclip -o -selection clipboard 2>/dev/null || true)
  [ "$shown" = "$expected" ]
}
shown=
await copied
[ "$shown" = "$expected" ] || fail "the window showed '$shown', fendro-cli '$expected'"
close_and_wait
echo "split, join and checksum through the window: the bytes are right"
