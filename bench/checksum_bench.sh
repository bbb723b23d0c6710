#!/usr/bin/env bash
# Times the checksum file's work against the standard tools, side by side in one run, on a
# file in the page cache cut into 1400 KiB parts, at 2 digest workers and at all cores:
#   checksum file of the parts (pool)   vs  sha256sum of the parts into a file
#   verify (TVerifier)                  vs  sha256sum -c of the same list
#   split writing the checksum file     vs  GNU split alone, and split + sha256sum
#   join verifying as it goes           vs  cat alone, and sha256sum -c + cat
#   fendro-cli verify                   vs  sha256sum -c
# The last three rows are timed once fendro-cli does that work (the split leaves a .sha256,
# join and verify accept a set with one); until then they say so. Each figure is the median
# of several runs; the ratio is ours divided by theirs. Also prints our peak resident memory.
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
[ -x "$tool" ] || { echo "no $tool: build first" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (Debian package 'time')" >&2; exit 1; }
if [ -z "$work" ]; then work=$(mktemp -d /tmp/fendro-checksum-bench.XXXXXX); fi
mkdir -p "$work"
trap 'rm -rf "$work"/src "$work"/set "$work"/out "$work"/timing "$work"/peak' EXIT

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.6f\n", b - a }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# time_ours CMD...: runs under /usr/bin/time, records peak memory, prints seconds.
time_ours() {
  local t0 t1 kib
  t0=$(now)
  /usr/bin/time -f %M -o "$work/timing" "$@" >/dev/null
  t1=$(now)
  kib=$(tail -n 1 "$work/timing")
  [ "$kib" -gt "$(cat "$work/peak")" ] && echo "$kib" > "$work/peak"
  elapsed "$t0" "$t1"
}
time_theirs() {
  local t0 t1
  t0=$(now)
  "$@" >/dev/null
  t1=$(now)
  elapsed "$t0" "$t1"
}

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

has_split_list=0
has_verify=0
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

  # Split: GNU alone, GNU + sha256sum, and ours once it writes the checksum file.
  rm -rf "$out/split"; mkdir "$out/split"; sync
  split_alone=$(time_theirs gnu_split "$out/split")
  rm -rf "$out/split"; mkdir "$out/split"; sync
  split_sum=$(time_theirs sh -c 'split -b 1433600 -d -a "$1" --numeric-suffixes=1 "$2" "$3/data.bin." &&
    cd "$3" && sha256sum data.bin.[0-9]* > data.bin.sha256' sh "$digits" "$src" "$out/split")
  rm -rf "$out/split"; mkdir "$out/split"; sync
  if [ -x "$cli" ]; then
    t=$(time_ours "$cli" split "$src" -s 1400 -o "$out/split")
    if [ -f "$out/split/data.bin.sha256" ]; then
      has_split_list=1
      add "split with checksum file" "$t" "$split_alone"
      add "split with checksum file " "$t" "$split_sum"
      (cd "$out/split" && sha256sum -c --quiet data.bin.sha256) ||
        { echo "sha256sum -c rejects our checksum file" >&2; exit 1; }
      # Join verifying as it goes, against cat and against sha256sum -c + cat.
      cat_alone=$(time_theirs sh -c 'cat "$1"/data.bin.[0-9]* > "$2"' sh "$set" "$out/joined.cat")
      rm -f "$out/joined.cat"
      t=$(time_ours "$cli" join "$out/split/data.bin.001" -o "$out")
      cmp -s "$src" "$out/data.bin" || { echo "joined file differs from the source" >&2; exit 1; }
      rm -f "$out/data.bin"
      add "join verifying" "$t" "$cat_alone"
      add "join verifying " "$t" "$(awk -v a="$cat_alone" -v b="$sum_check" 'BEGIN { printf "%.6f", a + b }')"
      if "$cli" verify "$out/split/data.bin.001" >/dev/null 2>&1; then
        has_verify=1
        add "fendro-cli verify" "$(time_ours "$cli" verify "$out/split/data.bin.001")" "$sum_check"
      fi
    fi
  fi
  rm -rf "$out/split"
done

printf '%-34s %9s %9s %6s\n' task "ours (s)" "peer (s)" ratio
for w in 2 "$(nproc)"; do
  row "checksum file of parts, $w workers" "sha256sum of the parts into a file"
done
for w in 2 "$(nproc)"; do
  row "verify, $w workers" "sha256sum -c"
done
if [ $has_split_list = 1 ]; then
  row "split with checksum file" "GNU split alone"
  row "split with checksum file " "GNU split + sha256sum of the parts"
  row "join verifying" "cat alone"
  row "join verifying " "sha256sum -c + cat"
else
  echo "split with checksum file, join verifying: not yet (fendro-cli split writes no .sha256)"
fi
if [ $has_verify = 1 ]; then
  row "fendro-cli verify" "sha256sum -c"
else
  echo "fendro-cli verify: not yet"
fi
awk -v k="$(cat "$work/peak")" 'BEGIN { printf "peak resident memory of ours: %.1f MiB\n", k / 1024 }'
