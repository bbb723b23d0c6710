#!/usr/bin/env bash
# Times the PAR2 module (spare parts) against Debian's par2 doing the same work, side by side
# in one run, on a file in the page cache (tmpfs) cut into 10 parts:
#   spare parts for the parts, K = 2          vs  par2 create, same slice size and count
#   repair of one missing part                vs  par2 repair of the same loss
#   a split's copy with 2 spare parts beside  vs  the same copy without, at 2, 4, 8 and all
#                                                 workers
# and our peak resident memory, also for the whole file as one part (where 2 spare parts
# do not fit in memory and are computed in passes). Each figure is the median of several
# runs; a ratio is ours divided by theirs.
#
# Usage: bench/par2_bench.sh [-b BUILD_DIR] [-d WORK_DIR] [-r RUNS] [SIZE_MIB]
#   default: build, a fresh directory under /dev/shm, 3 runs, 1024 MiB.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build="$here/../build"
work=""
runs=3
while getopts "b:d:r:" opt; do
  case $opt in
    b) build=$OPTARG ;;
    d) work=$OPTARG ;;
    r) runs=$OPTARG ;;
    *) echo "usage: $0 [-b BUILD_DIR] [-d WORK_DIR] [-r RUNS] [SIZE_MIB]" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
mib=${1:-1024}

tool="$build/bench/fendro_bench_par2"
[ -x "$tool" ] || { echo "no $tool: build first" >&2; exit 1; }
command -v par2 >/dev/null || { echo "needs par2 (Debian package 'par2')" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (Debian package 'time')" >&2; exit 1; }
own=""
if [ -z "$work" ]; then work=$(mktemp -d /dev/shm/fendro-par2-bench.XXXXXX); own=$work; fi
mkdir -p "$work"
# The file and its copies are in memory: nothing stays behind, nor a directory made here.
trap 'rm -rf "$work"/src "$work"/ours "$work"/theirs "$work"/split "$work"/one "$work"/timing "$work"/peak; [ -z "$own" ] || rmdir "$own"' EXIT
# shellcheck source=timing.sh
. "$here/timing.sh"
echo 0 > "$work/peak"

mkdir -p "$work/src" "$work/ours" "$work/theirs" "$work/split" "$work/one"
head -c $((mib * 1024 * 1024)) /dev/urandom > "$work/src/file"
# Parts of whole KiB, as the splitter cuts them: ten, the last one shorter.
part=$(( ($(stat -c %s "$work/src/file") / 10 + 1023) / 1024 * 1024 ))
(cd "$work/ours" && split -d -a 3 --numeric-suffixes=1 -b "$part" "$work/src/file" file.)
ln "$work"/ours/file.0* "$work/theirs/"
ln "$work/src/file" "$work/one/file.001"
slice=$(( (part + 3) / 4 * 4 ))

median_of() {  # median_of CMD...: seconds, median of $runs runs
  for _ in $(seq "$runs"); do "$@"; done | median
}
ours_create() { rm -f "$work"/ours/*.par2; time_ours "$tool" create -w 0 -k 2 "$work/ours/file"; }
theirs_create() {
  rm -f "$work"/theirs/*.par2
  (cd "$work/theirs" && time_theirs par2 create -q -q -s"$slice" -c2 -n2 -u file.par2 file.0*)
}
a=$(median_of ours_create)
b=$(median_of theirs_create)
echo "spare parts, K = 2:       ours $a s, par2 create $b s: $(ratio "$a" "$b")x"

ours_repair() {
  rm "$work/ours/file.003"
  time_ours "$tool" repair -w 0 "$work/ours/file"
}
theirs_repair() {
  rm "$work/theirs/file.003"
  (cd "$work/theirs" && time_theirs par2 repair -q -q file.par2)
  rm -f "$work"/theirs/file.003.1 "$work"/theirs/*.1
}
a=$(median_of ours_repair)
b=$(median_of theirs_repair)
cmp -s "$work/ours/file.003" "$work/theirs/file.003" || { echo "rebuilt parts differ" >&2; exit 1; }
echo "repair of one lost part:  ours $a s, par2 repair $b s: $(ratio "$a" "$b")x"

split_with() {  # split_with WORKERS SPARES
  rm -f "$work"/split/*
  time_ours "$tool" split -w "$1" -k "$2" "$work/src/file" "$part" "$work/split/file"
}
plain=$(median_of split_with 2 0)
echo "split without spare parts: $plain s"
for w in 2 4 8 0; do
  a=$(median_of split_with "$w" 2)
  echo "split with 2 spare parts, $([ "$w" = 0 ] && echo all || echo "$w") workers: $a s: $(ratio "$a" "$plain")x"
done
# The cost per GiB of the work beside the copy, on one worker: the parts' MD5s and CRCs,
# the recovery slices and their packets' MD5s.
one_worker() { rm -f "$work"/ours/*.par2; /usr/bin/time -f "%U %S" "$tool" create -w 1 -k 2 "$work/ours/file" 2>&1 >/dev/null; }
echo "CPU of 2 spare parts on one worker: $(one_worker | awk -v m="$mib" '{ printf "%.2f s user, %.2f s system per GiB", $1 * 1024 / m, $2 * 1024 / m }')"

echo 0 > "$work/peak"
time_ours "$tool" create -w 0 -k 2 "$work/ours/file" >/dev/null
echo "peak memory, 10 parts: $(( $(cat "$work/peak") / 1024 )) MiB"
echo 0 > "$work/peak"
time_ours "$tool" create -w 0 -k 2 "$work/one/file" >/dev/null
echo "peak memory, one part of $mib MiB (2 spare parts of that size; in passes past 128 MiB): $(( $(cat "$work/peak") / 1024 )) MiB"
