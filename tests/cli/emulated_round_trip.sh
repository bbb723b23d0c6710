#!/usr/bin/env bash
# fendro-cli built for another system, run under its emulator (Wine), against the native
# build: split, join and checksum give the same parts, the same file and the same values.
#   emulated_round_trip.sh EMULATOR FOREIGN_CLI NATIVE_CLI
set -euo pipefail
emulator=$1
foreign=$2
native=$3
# Wine takes the arguments' and file names' bytes in the locale's encoding.
export LC_ALL=C.UTF-8
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
run() { "$emulator" "$foreign" "$@" | tr -d '\r'; }

# A name outside any ANSI code page, with a blank, and a source that is no multiple of a part.
name='vidéo Ωμέγα 日本.bin'
mkdir -p "$work/win/parts" "$work/linux/parts"
head -c 3000017 /dev/urandom >"$work/source"
cp "$work/source" "$work/win/$name"
cp "$work/source" "$work/linux/$name"

cd "$work/win"
run split "$name" -s 1000 -o parts >split.out
cd "$work/linux"
"$native" split "$name" -s 1000 -o parts >split.out
cd "$work"
[ "$(cat win/split.out)" = "$(sed 's|/|\\|g' linux/split.out)" ] ||
  fail "split printed $(cat win/split.out), native $(cat linux/split.out)"
[ "$(ls win/parts)" = "$(ls linux/parts)" ] || fail "other part names: $(ls win/parts)"
[ "$(ls win/parts | grep -c '\.[0-9]*$')" -eq 3 ] || fail "expected 3 parts"
[ -f "win/parts/$name.sha256" ] || fail "no checksum file beside the parts"
# The parts and the checksum file, byte for byte.
for part in linux/parts/*; do
  cmp "$part" "win/parts/${part##*/}" || fail "${part##*/} differs"
done
(cd win && run verify "parts/$name.001" >verify.out) || fail "verify of a good set: $(cat win/verify.out)"

cd "$work/win"
run checksum "$name" >sum-file.out
run checksum "parts/$name.001" >sum-set.out
win_file=$(cut -c1-8 sum-file.out)
win_set=$(cut -c1-8 sum-set.out)
[ "$(cat sum-file.out)" = "$win_file  $name" ] || fail "checksum printed $(cat sum-file.out)"
cd "$work/linux"
linux_file=$("$native" checksum "$name" | cut -c1-8)
linux_set=$("$native" checksum "parts/$name.001" | cut -c1-8)
[ "$win_file" = "$linux_file" ] || fail "file checksum $win_file, native $linux_file"
[ "$win_set" = "$linux_set" ] || fail "set checksum $win_set, native $linux_set"
[ "$win_set" = "$win_file" ] || fail "set checksum $win_set differs from the file's $win_file"

cd "$work/win"
rm "$name"
mkdir joined
[ "$(run join "parts/$name.001" -o joined)" = "joined\\$name" ] || fail "join printed otherwise"
cmp "$work/source" "joined/$name" || fail "joined file differs from the source"

# Spare parts: the same PAR2 files as the native build's, verify's verdict, a part lost and
# another damaged rebuilt by repair, and by join. A build without the PAR2 module says so
# and is passed over.
mkdir -p "$work/win/spared" "$work/linux/spared"
cp "$work/source" "$work/win/spared/$name"
cp "$work/source" "$work/linux/spared/$name"
cd "$work/win/spared"
status=0
run split "$name" -s 1000 --spare 2 >split.out 2>err.out || status=$?
if [ "$status" -ne 0 ] && grep -q 'has no spare parts (PAR2)' err.out; then
  echo "note: this build has no spare parts; their round trip is passed over"
else
  [ "$status" -eq 0 ] || fail "split --spare 2: exit $status, $(cat err.out)"
  (cd "$work/linux/spared" && "$native" split "$name" -s 1000 --spare 2 >/dev/null)
  for file in "$work"/linux/spared/*.par2; do
    cmp "$file" "${file##*/}" || fail "${file##*/} differs from the native build's"
  done
  run verify "$name.001" >verify.out || fail "verify of a set with spare parts: $(cat verify.out)"
  grep -q '^nothing to repair: 2 spare parts$' verify.out || fail "verify said $(cat verify.out)"
  rm "$name.002"
  printf 'x' | dd of="$name.003" bs=1 seek=5 conv=notrunc 2>/dev/null
  status=0
  run verify "$name.001" >verify.out || status=$?
  [ "$status" -eq 1 ] || fail "verify of a broken set: exit $status"
  grep -q '^can be repaired: 2 bad parts, 2 spare parts$' verify.out || fail "verify said $(cat verify.out)"
  run repair "$name.par2" >repair.out 2>err.out || fail "repair: $(cat err.out)"
  for n in 001 002 003; do
    cmp "$name.$n" "$work/linux/spared/$name.$n" || fail "$name.$n not rebuilt"
  done
  rm "$name.001"
  mkdir joined
  run join "$name.001" -o joined >/dev/null 2>err.out || fail "join rebuilding: $(cat err.out)"
  cmp "$work/source" "joined/$name" || fail "join after a rebuild differs from the source"
  grep -q "rebuilt $name.001 from the spare parts" err.out || fail "join said $(cat err.out)"
fi

cd "$work/win"
# Failures and usage errors keep their exit codes and texts.
status=0
run checksum absent.bin 2>err.out >/dev/null || status=$?
[ "$status" -eq 1 ] || fail "missing file: exit $status"
grep -q '^fendro-cli: File not found: absent.bin' err.out || fail "missing file: $(cat err.out)"
status=0
run split "joined/$name" -s 0 2>err.out >/dev/null || status=$?
[ "$status" -eq 2 ] || fail "part size 0: exit $status"
# Ctrl-C (SIGINT, which Wine hands to the console control handler) while split is held up
# writing to a full pipe: it stops after the block in hand, keeps the parts, exits 130.
mkdir "$work/int" && cd "$work/int"
head -c 20000000 /dev/zero >zeros.bin
mkfifo listing
"$emulator" "$foreign" split zeros.bin -s 1 >listing 2>err.out &
pid=$!
exec 3<listing
for _ in $(seq 100); do
  [ "$(find . -name 'zeros.bin.*' | wc -l)" -gt 100 ] && break
  sleep 0.1
done
kill -INT "$pid"
printed=$(tr -d '\r' <&3 | wc -l)
exec 3<&-
status=0
wait "$pid" || status=$?
[ "$status" -eq 130 ] || fail "interrupted split: exit $status, $(cat err.out)"
written=$(find . -name 'zeros.bin.*' | wc -l)
[ "$printed" -eq "$written" ] || fail "interrupted split printed $printed parts, wrote $written"
[ "$written" -lt 19532 ] || fail "interrupted split ran to its end"

echo "fendro-cli under $emulator: same parts, file and checksums ($win_file) as the native build"
