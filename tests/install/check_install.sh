#!/usr/bin/env bash
# Installs a build tree into a scratch root and checks what a desktop and a shell will read
# there: every file in place, and each one accepted by its own validator where that is here.
set -euo pipefail
build=$1
ui=$2
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
prefix=/usr
DESTDIR=$root cmake --install "$build" --prefix "$prefix" >/dev/null
tree=$root$prefix
id=io.github.fendro.Fendro

expect=(bin/fendro-cli share/man/man1/fendro-cli.1.gz share/doc/fendro/copyright)
completion=$(find "$tree" -path '*bash-completion/completions/fendro-cli')
[ -n "$completion" ] || { echo "no bash completion installed" >&2; exit 1; }
if [ "$ui" = ON ]; then
  expect+=(bin/fendro share/man/man1/fendro.1.gz share/applications/$id.desktop
    share/metainfo/$id.metainfo.xml share/mime/packages/$id.xml
    share/icons/hicolor/scalable/apps/$id.svg)
fi
for f in "${expect[@]}"; do
  [ -f "$tree/$f" ] || { echo "missing: $f" >&2; exit 1; }
done

bash -n "$completion"
framework=/usr/share/bash-completion/bash_completion
if [ -f "$framework" ]; then
  # What Tab offers after each command line (the last word is the one being completed).
  mkdir "$root/cwd" "$root/cwd/outdir"
  touch "$root/cwd/a.bin" "$root/cwd/set.001" "$root/cwd/set.002" "$root/cwd/set.sha256" \
    "$root/cwd/set.par2"
  got=$(cd "$root/cwd" && bash -c '
    source "$1" && source "$2"
    comp() {
      COMP_WORDS=("$@") COMP_CWORD=$(($# - 1)) COMP_LINE="$*" COMPREPLY=()
      COMP_POINT=${#COMP_LINE}
      _fendro_cli fendro-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
      printf "%s\n" "${COMPREPLY[@]}" | sort | paste -sd" "
    }
    comp fendro-cli ""
    comp fendro-cli --
    comp fendro-cli split -
    comp fendro-cli split a.bin -o ""
    comp fendro-cli join ""
    comp fendro-cli -s 5 checksum -
    comp fendro-cli split a.bin --preset ""
    comp fendro-cli split a.bin --preset=cd
    comp fendro-cli split --preset cd700 a.bin -n 3 -
    comp fendro-cli join -
    comp fendro-cli verify ""
    comp fendro-cli verify --jobs 2 -
    comp fendro-cli repair ""
    comp fendro-cli split a.bin --spare 2 -' _ "$framework" "$completion")
  split="--dry-run --exec= --help --jobs= --list-presets --name= --no-checksum-file --output-dir="
  split+=" --parts= --preset= --progress --quiet --size= --spare= -h -n -o -q -s"
  want="checksum join repair split verify
--help --list-presets --version
$split
outdir
outdir set.001
--help --progress --quiet -h -q
bd25 cd650 cd700 dvd dvd-dl fat32 floppy mail10 mail25 upload2g
cd650 cd700
$split
--help --in-place --jobs= --no-repair --no-verify --output-dir= --progress --quiet -h -o -q
outdir set.001 set.par2 set.sha256
--help --jobs= --progress --quiet -h -q
outdir set.001 set.par2
$split"
  [ "$got" = "$want" ] || { printf 'completion:\n%s\nexpected:\n%s\n' "$got" "$want" >&2; exit 1; }
  # The preset names offered are the ones the program takes.
  offered=$(bash -c 'source "$1" && printf "%s\n" $_fendro_cli_presets' _ "$completion")
  listed=$("$tree/bin/fendro-cli" --list-presets | cut -d" " -f1)
  [ "$offered" = "$listed" ] || { printf 'presets offered:\n%s\nlisted:\n%s\n' "$offered" "$listed" >&2; exit 1; }
fi
have() { command -v "$1" >/dev/null; }
check_man() {
  # groff's warnings (unknown macros, bad escapes) end up on stderr.
  local out
  out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$1" 2>&1 >/dev/null)
  [ -z "$out" ] || { echo "$1: $out" >&2; exit 1; }
}
if have man; then
  check_man "$tree/share/man/man1/fendro-cli.1.gz"
  [ "$ui" = ON ] && check_man "$tree/share/man/man1/fendro.1.gz"
fi
[ "$ui" = ON ] || exit 0

if have desktop-file-validate; then
  desktop-file-validate "$tree/share/applications/$id.desktop"
fi
if have appstreamcli; then
  appstreamcli validate --no-net --pedantic "$tree/share/metainfo/$id.metainfo.xml" >/dev/null
fi
if have update-mime-database; then
  update-mime-database "$tree/share/mime"
  type=$(sed -n 's/^MimeType=\(.*\);$/\1/p' "$tree/share/applications/$id.desktop")
  grep -qx "[0-9]*:$type:\*\.001" "$tree/share/mime/globs2" || {
    echo "the desktop entry's type $type is not the one of *.001" >&2
    exit 1
  }
  grep -qx "$type application/octet-stream" "$tree/share/mime/subclasses"
fi
# Every hicolor bitmap has the size its directory names.
for png in "$tree"/share/icons/hicolor/*x*/apps/$id.png; do
  [ -e "$png" ] || continue
  size=$(basename "$(dirname "$(dirname "$png")")")
  read -r w h < <(od -An -tu1 -j16 -N8 "$png" | awk '{print $3*256+$4, $7*256+$8}')
  [ "${w}x${h}" = "$size" ] || { echo "$png is ${w}x${h}" >&2; exit 1; }
done
