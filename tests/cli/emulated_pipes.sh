#!/usr/bin/env bash
# fendro-cli built for another system, run under its emulator (Wine), with pipes through its
# console: a split of standard input, a join to standard output, a command per part
# (cmd.exe), and the join into the first part; the set against the native build's.
#   emulated_pipes.sh EMULATOR FOREIGN_CLI NATIVE_CLI
set -euo pipefail
emulator=$1
foreign=$2
native=$3
export LC_ALL=C.UTF-8
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
cli() { "$emulator" "$foreign" "$@"; }

mkdir -p "$work/native" "$work/pipe" "$work/up"
cd "$work"
head -c 3000017 /dev/urandom >data
cp data native/data
"$native" split native/data -s 1000 >/dev/null

# A split of standard input, fed through a pipe: the native set of the file, byte for byte.
cat data | cli split - -s 1000 --name data -o pipe >/dev/null 2>err.out ||
  fail "split of a pipe: $(cat err.out)"
for part in native/data.*; do
  [ "${part##*/}" = data ] && continue
  cmp "$part" "pipe/${part##*/}" || fail "split of a pipe: ${part##*/} differs"
done
[ "$(ls pipe)" = "$(ls native | grep -v '^data$')" ] || fail "split of a pipe wrote $(ls pipe)"

# A join to standard output: the file; nothing of a damaged part goes out.
cli join pipe/data.001 -o - >joined 2>err.out || fail "join to stdout: $(cat err.out)"
cmp data joined || fail "join to stdout differs from the file"
printf 'X' | dd of=pipe/data.002 bs=1 seek=1000 conv=notrunc 2>/dev/null
status=0
cli join pipe/data.001 -o - >joined 2>err.out || status=$?
[ "$status" -eq 1 ] || fail "join of a damaged set to stdout: exit $status"
grep -q 'data.002 is damaged' err.out || fail "damaged part not named: $(cat err.out)"
[ "$(stat -c %s joined)" -eq 1024000 ] || fail "bytes of the damaged part went out"

# A command per part, through cmd.exe, the path in %FENDRO_PART%; one that fails stops it.
cp native/data.001 native/data.002 native/data.003 native/data.sha256 pipe/
(cd pipe && cli split ../data -s 1000 -o . --exec 'move "%FENDRO_PART%" ..\up\ >NUL' \
  >/dev/null 2>../err.out) || fail "split --exec: $(cat err.out)"
[ "$(ls up)" = "$(ls native | grep -v '^data$')" ] || fail "--exec moved $(ls up)"
(cd up && sha256sum -c --quiet data.sha256) || fail "--exec: the moved set does not check"
status=0
cli split data -s 1000 -o pipe --exec 'if "%FENDRO_PART_NUMBER%"=="2" exit 3' \
  >/dev/null 2>err.out || status=$?
[ "$status" -eq 1 ] || fail "a failing command: exit $status"
grep -q 'data.002 failed (exit status 3)' err.out || fail "failing command: $(cat err.out)"

# The join into the first part: the file, and nothing but it and the checksum file.
rm -rf pipe && mv up pipe
cli join pipe/data.001 --in-place >/dev/null 2>err.out || fail "join --in-place: $(cat err.out)"
cmp data pipe/data || fail "join --in-place differs from the file"
[ "$(ls -A pipe | tr '\n' ' ')" = "data data.sha256 " ] || fail "--in-place left $(ls -A pipe)"

echo "fendro-cli under $emulator: pipes, --exec and --in-place as the native build"
