#!/usr/bin/env bash
# Times fendro-cli against the standard tools doing the same work, side by side in one run:
#   split    vs  GNU split -b 1433600 -d -a 3 --numeric-suffixes=1
#   join     vs  cat of the same parts into one file, and vs cat followed by sync -d of that
#            file: our join flushes its output before it takes its name, so that a crash
#            cannot leave a short file under it; the second peer does the same work
#   checksum vs  cksum
# The split writes no checksum file here (--no-checksum-file), so that both sides do the
# same work; bench/checksum_bench.sh times the checksum file and its verification.
# Each figure is the median of several runs with the file in the page cache; the ratio is
# our time divided by theirs. Also prints our peak resident memory.
# With -c OTHER_BUILD, a second build (an older one, say) runs beside the first in every run,
# each step in turn against the same peers, and its ratios are printed below: a before and
# after in one run, as far from the machine's drift as the two can be.
#
# Usage: bench/cli_bench.sh [-b BUILD_DIR] [-c OTHER_BUILD] [-d WORK_DIR] [-r RUNS] [SIZE_MIB ...]
#   default: build, no other, a fresh directory under /tmp, 5 runs, 1024 MiB.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build="$here/../build"
other=""
work=""
runs=5
while getopts "b:c:d:r:" opt; do
  case $opt in
    b) build=$OPTARG ;;
    c) other=$OPTARG/app/fendro-cli ;;
    d) work=$OPTARG ;;
    r) runs=$OPTARG ;;
    *) echo "usage: $0 [-b BUILD_DIR] [-c OTHER_BUILD] [-d WORK_DIR] [-r RUNS] [SIZE_MIB ...]" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
sizes=("${@:-1024}")

cli="$build/app/fendro-cli"
for c in "$cli" ${other:+"$other"}; do
  [ -x "$c" ] || { echo "no $c: build first" >&2; exit 1; }
done
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (Debian package 'time')" >&2; exit 1; }
if [ -z "$work" ]; then work=$(mktemp -d /tmp/fendro-bench.XXXXXX); fi
mkdir -p "$work"
trap 'rm -rf "$work"/src "$work"/ours "$work"/theirs "$work"/timing "$work"/stderr "$work"/peak' EXIT

# shellcheck source=bench/timing.sh
. "$here/timing.sh"
# The parts of a set in number order (.999 before .1000).
parts() { ls -v "$1"/data.bin.[0-9]*; }

settle() { sync; }

bench_size() {
  local mib=$1 src="$work/src/data.bin"
  rm -rf "$work/src" "$work/ours" "$work/theirs"
  mkdir -p "$work/src" "$work/ours" "$work/theirs"
  echo "== ${mib} MiB file in $work"
  # Mixed content: random blocks and runs of zeros, made once.
  head -c $((mib * 1024 * 1024)) /dev/urandom > "$src"
  cat "$src" > /dev/null
  echo 0 > "$work/peak"
  # GNU split needs a fourth suffix digit past 999 parts; our names grow by themselves.
  local digits=3
  [ $((mib * 1024 * 1024 / 1433600)) -ge 999 ] && digits=4

  local -a s_ours=() s_theirs=() j_ours=() j_theirs=() j_synced=() c_ours=() c_theirs=()
  local -a s_other=() j_other=() c_other=()
  for ((i = 0; i < runs; i++)); do
    rm -f "$work"/ours/* "$work"/theirs/*; settle
    s_ours+=("$(time_ours "$cli" split "$src" -s 1400 --no-checksum-file -o "$work/ours")")
    settle
    if [ -n "$other" ]; then
      rm -f "$work"/ours/*; settle
      s_other+=("$(time_ours "$other" split "$src" -s 1400 --no-checksum-file -o "$work/ours")")
      settle
    fi
    s_theirs+=("$(time_theirs split -b 1433600 -d -a "$digits" --numeric-suffixes=1 "$src" "$work/theirs/data.bin.")")
    settle
    cmp -s <(parts "$work/ours" | xargs cat) <(parts "$work/theirs" | xargs cat) || { echo "split outputs differ" >&2; exit 1; }

    rm -f "$work/ours/data.bin" "$work/ours/data.bin.joined" "$work/joined.cat"; settle
    j_ours+=("$(time_ours "$cli" join "$work/ours/data.bin.001" -o "$work/ours")")
    settle
    j_theirs+=("$(time_theirs sh -c 'cat "$1"/data.bin.[0-9]* > "$2"' sh "$work/theirs" "$work/joined.cat")")
    settle
    rm -f "$work/joined.cat"; settle
    j_synced+=("$(time_theirs sh -c 'cat "$1"/data.bin.[0-9]* > "$2" && sync -d "$2"' sh "$work/theirs" "$work/joined.cat")")
    settle
    cmp -s "$src" "$work/ours/data.bin" || { echo "joined file differs from the source" >&2; exit 1; }
    rm -f "$work/ours/data.bin" "$work/joined.cat"; settle
    if [ -n "$other" ]; then
      j_other+=("$(time_ours "$other" join "$work/ours/data.bin.001" -o "$work/ours")")
      settle
      cmp -s "$src" "$work/ours/data.bin" || { echo "joined file differs from the source" >&2; exit 1; }
      rm -f "$work/ours/data.bin"; settle
    fi

    c_ours+=("$(time_ours "$cli" checksum "$src")")
    [ -z "$other" ] || c_other+=("$(time_ours "$other" checksum "$src")")
    c_theirs+=("$(time_theirs cksum "$src")")
  done

  local st jt js ct
  st=$(printf '%s\n' "${s_theirs[@]}" | median); jt=$(printf '%s\n' "${j_theirs[@]}" | median)
  js=$(printf '%s\n' "${j_synced[@]}" | median); ct=$(printf '%s\n' "${c_theirs[@]}" | median)
  # rows SPLIT_TIMES JOIN_TIMES CHECKSUM_TIMES: the table of one build against the peers.
  rows() {
    local so jo co
    so=$(printf '%s\n' $1 | median); jo=$(printf '%s\n' $2 | median); co=$(printf '%s\n' $3 | median)
    printf '%-9s %10s %10s %7s\n' task "ours (s)" "theirs (s)" ratio
    printf '%-9s %10.3f %10.3f %7s   (vs split -a %s)\n' split "$so" "$st" "$(ratio "$so" "$st")" "$digits"
    printf '%-9s %10.3f %10.3f %7s   (vs cat)\n' join "$jo" "$jt" "$(ratio "$jo" "$jt")"
    printf '%-9s %10.3f %10.3f %7s   (vs cat, then sync -d of the file)\n' join "$jo" "$js" "$(ratio "$jo" "$js")"
    printf '%-9s %10.3f %10.3f %7s   (vs cksum)\n' checksum "$co" "$ct" "$(ratio "$co" "$ct")"
  }
  rows "${s_ours[*]}" "${j_ours[*]}" "${c_ours[*]}"
  if [ -n "$other" ]; then
    echo "-- the same runs, $other:"
    rows "${s_other[*]}" "${j_other[*]}" "${c_other[*]}"
  fi
  awk -v k="$(cat "$work/peak")" 'BEGIN { printf "peak resident memory of fendro-cli: %.1f MiB\n", k / 1024 }'
  rm -rf "$work/src" "$work/ours" "$work/theirs"
}

for mib in "${sizes[@]}"; do bench_size "$mib"; done
