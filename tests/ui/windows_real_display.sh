#!/usr/bin/env bash
# fendro.exe on a real display under Wine (Xvfb), driven by keystrokes as a user drives it:
# it splits a file, joins the set and checksums it through its window, and the bytes on disk
# are checked. Each step waits on the window tree, the keyboard focus, the clipboard, the
# files or the process, and each key that starts something is given once.
#   windows_real_display.sh WINE BIN_DIR
# BIN_DIR holds fendro.exe, fendro-cli.exe and their DLLs and plugins.
set -euo pipefail
wine=$1 bin=$(realpath "$2")

scratch=$(mktemp -d)
xvfb=
window=
app=
cleanup() {
  [ -z "$app" ] || kill "$app" 2>/dev/null || true
  WINEPREFIX=$scratch/prefix wineserver -k 2>/dev/null || true
  [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

# What the display held when a step failed: each of the program's windows and the focus.
show_state() {
  local id
  echo "keyboard focus: $(xdotool getwindowfocus 2>/dev/null || echo none)"
  for id in $(windows); do
    echo "window $id: $(xdotool getwindowname "$id") $(xprop -id "$id" _NET_WM_WINDOW_TYPE \
      WM_TRANSIENT_FOR | tr '\n' ' ')"
  done
}
fail() {
  echo "FAIL: $*" >&2
  show_state >&2 || true
  exit 1
}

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

# Checks the state until it holds, at a pace that leaves the cores to Wine; two minutes
# are a failsafe against a hang, not a measure.
await() {
  local until=$((SECONDS + 120))
  until "$@"; do
    [ "$SECONDS" -lt "$until" ] || fail "waited in vain for: $*"
    sleep 0.05
  done
}

# The program's windows on the display (Wine names each X window's class after the program).
windows() { xdotool search --onlyvisible --classname '^fendro\.exe$' 2>/dev/null | sort; }
# A window besides the main one: a menu, a dialog (or a tooltip, kept away by keeping the
# pointer off the window but for a click).
popup=
popup_shown() {
  popup=$(windows | grep -vx "$window" | grep -vx "${1:-}" | head -n 1) && [ -n "$popup" ]
}
no_popup() { ! windows | grep -qvx "$window"; }
# Windows' file dialog: a dialog window owned by the main one.
dialog=
dialog_shown() {
  local id
  for id in $(windows); do
    if xprop -id "$id" _NET_WM_WINDOW_TYPE WM_TRANSIENT_FOR 2>/dev/null |
      tr '\n' ' ' | grep -q "_NET_WM_WINDOW_TYPE_DIALOG.* $(printf '%#x' "$window")\b"; then
      dialog=$id
      return 0
    fi
  done
  return 1
}
dialog_gone() { ! windows | grep -qx "$dialog"; }

# The keyboard to the window. Xvfb runs no window manager, and Wine does not always move the
# focus to a window it shows (a new dialog kept none, and its name went to the main window,
# disabled behind it): the test gives the focus as a window manager would.
focused() {
  xdotool windowfocus "$1" 2>/dev/null || true
  [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]
}
# The text of the box at X Y in the main window, copied to the clipboard (the boxes are
# read-only, and selectable); a copy that found nothing selected leaves the last one there.
shown=
box_shows() {
  xdotool mousemove --window "$window" "$1" "$2" click 1 key ctrl+a ctrl+c mousemove 0 0
  shown=$(timeout 10 xclip -o -selection clipboard -t UTF8_STRING 2>/dev/null || true)
  [ "$shown" = "$3" ]
}
# Places in the window's fixed layout (544 x 387): the Function menu, the page's file box,
# its "..." button and the Checksum page's result box.
function_menu=(64 9) file_box=(293 99) open_button=(493 99) checksum_box=(181 151)

# The main window, once shown. A search that meets a window going away as it looks (Wine
# makes and drops short-lived ones while it starts) ends with an X error: it is asked again.
main_window_shown() {
  window=$(xdotool search --onlyvisible --name '^Fendro' 2>/dev/null | head -n 1) &&
    [ -n "$window" ]
}
# Starts fendro.exe with the arguments, waits for its main window and gives it the keyboard.
start() {
  "$wine" "$bin/fendro.exe" "$@" >"$scratch/out" 2>&1 &
  app=$!
  await main_window_shown
  xdotool mousemove 0 0
  await focused "$window"
}
# Alt+F4 twice: the first goes to the Main page, the second ends the program. (Not Alt+C:
# the Close button clicks 100 ms after its key, and a second key given meanwhile is lost.)
ended() { ! kill -0 "$app" 2>/dev/null; }
close_and_wait() {
  xdotool key alt+F4 alt+F4
  await ended
  wait "$app" || fail "fendro.exe ended with $?"
  app=
}

echo "-- split (fendro FILE, then Start)"
start "$(winpath "$name")"
# The page shows the file once it has taken it, and the copy proves the window takes keys.
await box_shows "${file_box[@]}" "$(winpath "$name")"
xdotool key alt+s
# The set's checksum file is written last.
await test -f "$name.sha256"
close_and_wait
for part in 001 002 003; do
  [ -f "$name.$part" ] || fail "no part .$part"
done
[ ! -e "$name.004" ] || fail "a fourth part"
[ "$(stat -c %s "$name.001")" = 1433600 ] || fail "the first part is not 1400 KiB"
cat "$name".00[123] | cmp - "$name" || fail "the parts are not the file"

echo "-- join (fendro NAME.001, then Start; the name is taken: NAME.joined)"
start "$(winpath "$name.001")"
await box_shows "${file_box[@]}" "$(winpath "$name.001")"
xdotool key alt+s
# The joined file gets its name once it is whole.
await test -f "$name.joined"
close_and_wait
cmp "$name.joined" "$name" || fail "the joined file is not the file"
# The checksum step types its name into the file dialog: in ASCII, a copy of the set.
for part in 001 002 003; do cp "$name.$part" "$data/src.bin.$part"; done
chosen=$(winpath "$data/src.bin.001")

echo "-- checksum (Function menu, the \"...\" button, the file dialog, Start, Copy)"
start
# The Function menu (clicked: Alt+F is also File's key), and in it Checksum.
xdotool mousemove --window "$window" "${function_menu[@]}" click 1 mousemove 0 0
await popup_shown
xdotool key c
await no_popup
xdotool mousemove --window "$window" "${open_button[@]}" click 1 mousemove 0 0
await dialog_shown
await focused "$dialog"
xdotool key ctrl+a
xdotool type --delay 2 "$chosen"
xdotool key Return
await dialog_gone
await focused "$window"
await box_shows "${file_box[@]}" "$chosen"
expected=$("$wine" "$bin/fendro-cli.exe" checksum "$chosen" | tr -d '\r' | cut -d' ' -f1)
[[ $expected =~ ^[0-9A-F]{8}$ ]] || fail "fendro-cli printed '$expected'"
xdotool key alt+s
# The box is filled when the run ends.
await box_shows "${checksum_box[@]}" "$expected"
close_and_wait
echo "split, join and checksum through the window: the bytes are right"
