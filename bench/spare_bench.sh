#!/usr/bin/env bash
# Times spare parts through fendro-cli, side by side in one run, on a file in the page cache
# (tmpfs) cut into 10 parts, the checksum file written or read in every run:
#   split --spare 2                      vs  the same split without spare parts
#   repair of one missing part           vs  par2 repair of the same loss (par2's files
#                                            made by par2 create with the same slices)
#   a join that rebuilds a missing part  vs  a join of the intact set
# and the peak resident memory of each, also of a split into one part as large as the
# file (where its spare parts do not fit in memory and are computed in passes). Each figure
# is the median of several runs; a ratio is ours divided by the other.
#
# Usage: bench/spare_bench.sh [-b BUILD_DIR] [-d WORK_DIR] [-r RUNS] [-j JOBS] [SIZE_MIB]
#   default: build, a fresh directory under /dev/shm, 3 runs, the engines' own thread
#   counts, 1024 MiB.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build="$here/../build"
work=""
runs=3
jobs=()
while getopts "b:d:r:j:" opt; do
  case $opt in
    b) build=$OPTARG ;;
    d) work=$OPTARG ;;
    r) runs=$OPTARG ;;
    j) jobs=(--jobs "$OPTARG") ;;
    *) echo "usage: $0 [-b BUILD_DIR] [-d WORK_DIR] [-r RUNS] [-j JOBS] [SIZE_MIB]" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
mib=${1:-1024}

cli="$build/app/fendro-cli"
[ -x "$cli" ] || { echo "no $cli: build first" >&2; exit 1; }
command -v par2 >/dev/null || { echo "needs par2 (Debian package 'par2')" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (Debian package 'time')" >&2; exit 1; }
own=""
if [ -z "$work" ]; then work=$(mktemp -d /dev/shm/fendro-spare-bench.XXXXXX); own=$work; fi
mkdir -p "$work"
trap 'rm -rf "$work"/src "$work"/plain "$work"/spared "$work"/theirs "$work"/out "$work"/timing "$work"/stderr "$work"/peak; [ -z "$own" ] || rmdir "$own"' EXIT
# shellcheck source=timing.sh
. "$here/timing.sh"

mkdir -p "$work/src" "$work/plain" "$work/spared" "$work/theirs" "$work/out"
head -c $((mib * 1024 * 1024)) /dev/urandom > "$work/src/file"
median_of() {  # median_of CMD...: seconds, median of $runs runs
  for _ in $(seq "$runs"); do "$@"; done | median
}
peak_of() {  # peak_of CMD...: the command's peak memory in MiB, run once more
  echo 0 > "$work/peak"
  "$@" >/dev/null
  echo $(( $(cat "$work/peak") / 1024 ))
}
echo 0 > "$work/peak"

split_plain() { time_ours "$cli" split -q "${jobs[@]}" -n 10 -o "$work/plain" "$work/src/file"; }
split_spared() { time_ours "$cli" split -q "${jobs[@]}" -n 10 --spare 2 -o "$work/spared" "$work/src/file"; }
# Paired: each run of one beside a run of the other, so that both meet the same machine.
plain=() spared=()
for _ in $(seq "$runs"); do
  plain+=("$(split_plain)")
  spared+=("$(split_spared)")
done
a=$(printf '%s\n' "${spared[@]}" | median)
b=$(printf '%s\n' "${plain[@]}" | median)
echo "split --spare 2:          ours $a s, without spare parts $b s: $(ratio "$a" "$b")x (peak $(peak_of split_spared) MiB)"

# par2's own files over the same parts, one slice per part as ours.
ln "$work"/spared/file.0* "$work/theirs/"
part=$(stat -c %s "$work/spared/file.001")
(cd "$work/theirs" && par2 create -q -q -s"$part" -c2 -n2 -u file.par2 file.0* >/dev/null)
ours_repair() {
  rm "$work/spared/file.003"
  time_ours "$cli" repair -q "${jobs[@]}" "$work/spared/file.001"
}
theirs_repair() {
  rm "$work/theirs/file.003"
  (cd "$work/theirs" && time_theirs par2 repair -q -q file.par2)
  rm -f "$work"/theirs/*.1
}
ours=() theirs=()
for _ in $(seq "$runs"); do
  ours+=("$(ours_repair)")
  theirs+=("$(theirs_repair)")
done
cmp -s "$work/spared/file.003" "$work/theirs/file.003" || { echo "rebuilt parts differ" >&2; exit 1; }
a=$(printf '%s\n' "${ours[@]}" | median)
b=$(printf '%s\n' "${theirs[@]}" | median)
echo "repair of one lost part:  ours $a s, par2 repair $b s: $(ratio "$a" "$b")x (peak $(peak_of ours_repair) MiB)"

join_intact() {
  rm -f "$work/out/file"
  time_ours "$cli" join -q "${jobs[@]}" -o "$work/out" "$work/spared/file.001"
}
join_rebuilding() {
  rm -f "$work/out/file" "$work/spared/file.003"
  time_ours "$cli" join -q "${jobs[@]}" -o "$work/out" "$work/spared/file.001"
}
intact=() rebuilding=()
for _ in $(seq "$runs"); do
  intact+=("$(join_intact)")
  rebuilding+=("$(join_rebuilding)")
done
cmp -s "$work/out/file" "$work/src/file" || { echo "joined file differs" >&2; exit 1; }
a=$(printf '%s\n' "${rebuilding[@]}" | median)
b=$(printf '%s\n' "${intact[@]}" | median)
echo "join rebuilding a part:   ours $a s, join of the intact set $b s: $(ratio "$a" "$b")x (peak $(peak_of join_rebuilding) MiB)"
# What the check with the spare parts adds to a join of an intact set.
join_unchecked() {
  rm -f "$work/out/file"
  time_ours "$cli" join -q "${jobs[@]}" --no-repair -o "$work/out" "$work/spared/file.001"
}
a=$(median_of join_unchecked)
echo "join --no-repair of the intact set: $a s (the check with the spare parts: $(ratio "$b" "$a")x)"

rm -f "$work"/out/* "$work"/plain/*
one_part() { time_ours "$cli" split -q "${jobs[@]}" -n 1 --spare 2 -o "$work/plain" "$work/src/file"; }
echo "peak memory, one part of $mib MiB with 2 spare parts (in passes): $(peak_of one_part) MiB"
