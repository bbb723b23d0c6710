#!/usr/bin/env bash
# Times the checksum file's work against the standard tools, side by side in one run, on a
# file in the page cache cut into 1400 KiB parts, at 2 digest workers and at all cores:
#   checksum file of the parts (pool)   vs  sha256sum of the parts into a file
#   verify (TVerifier)                  vs  sha256sum -c of the same list
#   fendro-cli split (checksum file)    vs  GNU split alone, and split + sha256sum
#   fendro-cli join verifying           vs  cat alone, cat + sync of its output (our join
#                                           syncs its output before renaming it), and
#                                           sha256sum -c + cat
#   fendro-cli verify                   vs  sha256sum -c
# Each figure is the median of several runs; the ratio is ours divided by theirs. Also
# prints our peak resident memory.
#
# Usage: bench/checksum_bench.sh [-b BUILD_DIR] [-d WORK_DIR] [-r RUNS] [SIZE_MIB]
#   default: build, a fresh directory under /tmp, 3 runs, 1024 MiB.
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

tool="$build/bench/fendro_bench_digest"
cli="$build/app/fendro-cli"
[ -x "$tool" ] && [ -x "$cli" ] || { echo "no $tool or $cli: build first" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (Debian package 'time')" >&2; exit 1; }
if [ -z "$work" ]; then work=$(mktemp -d /tmp/fendro-checksum-bench.XXXXXX); fi
mkdir -p "$work"
trap 'rm -rf "$work"/src "$work"/set "$work"/out "$work"/timing "$work"/stderr "$work"/peak' EXIT

# shellcheck source=bench/timing.sh
. "$here/timing.sh"

src="$work/src/data.bin"
set="$work/set"
out="$work/out"
rm -rf "$work/src" "$set" "$out"
mkdir -p "$work/src" "$set" "$out"
echo 0 > "$work/peak"
echo "== ${mib} MiB file in $work, $(nproc) cores"
head -c $((mib * 1024 * 1024)) /dev/urandom > "$src"
digits=3
[ $((mib * 1024 * 1024 / 1433600)) -ge 999 ] && digits=4
gnu_split() { split -b 1433600 -d -a "$digits" --numeric-suffixes=1 "$src" "$1/data.bin."; }
gnu_split "$set"
(cd "$set" && sha256sum data.bin.[0-9]* > data.bin.sha256)
cat "$src" "$set"/* > /dev/null

# Rows: label, our samples, their samples, peer.
declare -A ours theirs
add() { ours[$1]+="$2 "; theirs[$1]+="$3 "; }
row() {
  local o t
  o=$(printf '%s\n' ${ours[$1]} | median); t=$(printf '%s\n' ${theirs[$1]} | median)
  printf '%-34s %9.3f %9.3f %6s   (vs %s)\n' "$1" "$o" "$t" "$(ratio "$o" "$t")" "$2"
}

for ((i = 0; i < runs; i++)); do
  parts=("$set"/data.bin.[0-9]*)
  sum_parts=$(time_theirs sh -c 'cd "$1" && sha256sum data.bin.[0-9]* > "$2"' sh "$set" "$out/gnu.sha256")
  sum_check=$(time_theirs sh -c 'cd "$1" && sha256sum -c --quiet data.bin.sha256' sh "$set")
  for w in 2 "$(nproc)"; do
    add "checksum file of parts, $w workers" \
      "$(time_ours "$tool" hash -w "$w" "$out/ours.sha256" "${parts[@]}")" "$sum_parts"
    cmp -s <(cut -c1-64 "$out/ours.sha256") <(cut -c1-64 "$out/gnu.sha256") ||
      { echo "our digests differ from sha256sum's" >&2; exit 1; }
    add "verify, $w workers" "$(time_ours "$tool" verify -w "$w" "$set/data.bin.001")" "$sum_check"
  done

  # Split: GNU alone, GNU + sha256sum; ours writes the checksum file meanwhile.
  rm -rf "$out/split"; mkdir "$out/split"; sync
  split_alone=$(time_theirs gnu_split "$out/split")
  rm -rf "$out/split"; mkdir "$out/split"; sync
  split_sum=$(time_theirs sh -c 'split -b 1433600 -d -a "$1" --numeric-suffixes=1 "$2" "$3/data.bin." &&
    cd "$3" && sha256sum data.bin.[0-9]* > data.bin.sha256' sh "$digits" "$src" "$out/split")
  # Join: cat alone; cat followed by a sync of its output, since our join syncs its output
  # before the rename that makes it whole; sha256sum -c followed by cat.
  cat_alone=$(time_theirs sh -c 'cat "$1"/data.bin.[0-9]* > "$2"' sh "$set" "$out/joined.cat")
  rm -f "$out/joined.cat"; sync
  cat_sync=$(time_theirs sh -c 'cat "$1"/data.bin.[0-9]* > "$2" && sync "$2"' sh "$set" "$out/joined.cat")
  rm -f "$out/joined.cat"; sync
  for w in 2 "$(nproc)"; do
    rm -rf "$out/split"; mkdir "$out/split"; sync
    t=$(time_ours "$cli" split -q --jobs "$w" "$src" -s 1400 -o "$out/split")
    (cd "$out/split" && sha256sum -c --quiet data.bin.sha256) ||
      { echo "sha256sum -c rejects our checksum file" >&2; exit 1; }
    add "split + checksum file, $w workers" "$t" "$split_alone"
    add "split + checksum file, $w workers " "$t" "$split_sum"
    sync
    t=$(time_ours "$cli" join -q --jobs "$w" "$out/split/data.bin.001" -o "$out")
    cmp -s "$src" "$out/data.bin" || { echo "joined file differs from the source" >&2; exit 1; }
    rm -f "$out/data.bin"; sync
    add "join verifying, $w workers" "$t" "$cat_alone"
    add "join verifying, $w workers " "$t" "$cat_sync"
    add "join verifying, $w workers  " "$t" \
      "$(awk -v a="$cat_alone" -v b="$sum_check" 'BEGIN { printf "%.6f", a + b }')"
    add "fendro-cli verify, $w workers" \
      "$(time_ours "$cli" verify -q --jobs "$w" "$out/split/data.bin.001")" "$sum_check"
  done
  rm -rf "$out/split"
done

printf '%-34s %9s %9s %6s\n' task "ours (s)" "peer (s)" ratio
for w in 2 "$(nproc)"; do
  row "checksum file of parts, $w workers" "sha256sum of the parts into a file"
done
for w in 2 "$(nproc)"; do
  row "verify, $w workers" "sha256sum -c"
done
for w in 2 "$(nproc)"; do
  row "split + checksum file, $w workers" "GNU split alone"
  row "split + checksum file, $w workers " "GNU split + sha256sum of the parts"
  row "join verifying, $w workers" "cat alone"
  row "join verifying, $w workers " "cat + sync of its output"
  row "join verifying, $w workers  " "sha256sum -c + cat"
  row "fendro-cli verify, $w workers" "sha256sum -c"
done
awk -v k="$(cat "$work/peak")" 'BEGIN { printf "peak resident memory of ours: %.1f MiB\n", k / 1024 }'
