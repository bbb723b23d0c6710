#!/usr/bin/env bash
# Times fendro-cli on a set of many small parts, where what a run does per part (walking the
# set, opening, checking, listing, handing out digests) weighs more than the bytes:
#   split --no-checksum-file   vs  GNU split -b PART -d --numeric-suffixes=1
#   join --no-verify           vs  one cat of the parts in number order (the list made
#                                  beforehand, untimed), and vs that cat followed by sync -d
#                                  of its file: our join syncs its output before it takes its
#                                  name, which the second peer does too
#   verify --jobs 1            vs  rhash -c of the set's checksum file
#   verify (one job per core)  vs  as many rhash -c at once as there are cores, each on its
#                                  share of the checksum file (split -n l/N)
# Each figure is the median of several runs, the files in the page cache; the ratio is ours
# divided by theirs.
# With -c OTHER_BUILD, a second build runs each step beside the first, against the same
# peers: a before and after in one run. With -t, our syscalls of each step are counted
# (strace -c -f), once, after the timed runs. With -x, the work directory is an XFS file
# system made on a loop file for the run (needs root and xfsprogs) instead of WORK_DIR.
#
# Usage: bench/many_parts_bench.sh [-b BUILD_DIR] [-c OTHER_BUILD] [-d WORK_DIR] [-r RUNS]
#                                  [-k PART_KIB] [-t] [-x] [SIZE_MIB]
#   default: build, a fresh directory under /dev/shm (else /tmp), 3 runs, parts of 10 KiB,
#   1024 MiB: 104858 parts.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build="$here/../build"
other=""
work=""
runs=3
kib=10
trace=false
xfs=false
usage="usage: $0 [-b BUILD_DIR] [-c OTHER_BUILD] [-d WORK_DIR] [-r RUNS] [-k PART_KIB] [-t] [-x] [SIZE_MIB]"
while getopts "b:c:d:r:k:tx" opt; do
  case $opt in
    b) build=$OPTARG ;;
    c) other=$OPTARG/app/fendro-cli ;;
    d) work=$OPTARG ;;
    r) runs=$OPTARG ;;
    k) kib=$OPTARG ;;
    t) trace=true ;;
    x) xfs=true ;;
    *) echo "$usage" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
mib=${1:-1024}

cli="$build/app/fendro-cli"
for c in "$cli" ${other:+"$other"}; do
  [ -x "$c" ] || { echo "no $c: build first" >&2; exit 1; }
done
for tool in rhash /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "needs $tool (Debian packages rhash, time)" >&2; exit 1; }
done
! $trace || command -v strace >/dev/null || { echo "-t needs strace" >&2; exit 1; }

mounted=""
image=""
made=""  # the work directory this run made, removed at the end
cleanup() {
  [ -z "$work" ] || rm -rf "$work"/src "$work"/ours "$work"/theirs "$work"/timing "$work"/stderr \
    "$work"/peak "$work"/list "$work"/joined "$work"/data.bin
  if [ -n "$mounted" ]; then umount "$mounted" && rmdir "$mounted"; fi
  [ -z "$made" ] || rmdir "$made"
  [ -z "$image" ] || rm -f "$image"
}
trap cleanup EXIT
if $xfs; then
  command -v mkfs.xfs >/dev/null || { echo "-x needs mkfs.xfs (Debian package xfsprogs)" >&2; exit 1; }
  # Room for the source, two sets and the joined file, and the file system's own.
  image=$(mktemp /tmp/fendro-xfs.XXXXXX)
  truncate -s $((mib * 5 + 512))M "$image"
  mkfs.xfs -q "$image"
  mounted=$(mktemp -d /tmp/fendro-xfs-mount.XXXXXX)
  mount -o loop "$image" "$mounted"
  work=$mounted
elif [ -z "$work" ]; then
  work=$(mktemp -d "$([ -d /dev/shm ] && echo /dev/shm || echo /tmp)/fendro-many.XXXXXX")
  made=$work
fi
mkdir -p "$work"

# shellcheck source=bench/timing.sh
. "$here/timing.sh"

part=$((kib * 1024))
src="$work/src/data.bin"
cores=$(nproc)
rm -rf "$work/src" "$work/ours" "$work/theirs"
mkdir -p "$work/src" "$work/ours" "$work/theirs"
echo 0 > "$work/peak"
head -c $((mib * 1024 * 1024)) /dev/urandom > "$src"
count=$(((mib * 1024 * 1024 + part - 1) / part))
digits=${#count}
echo "== ${mib} MiB in $count parts of $kib KiB in $work ($(stat -f -c %T "$work")), $cores cores"

# The set the joins and verifies read, with its checksum file; the list cat reads, in number
# order; the checksum file cut into one share per core.
"$cli" split "$src" -s "$kib" -o "$work/ours" >/dev/null
(cd "$work/ours" && printf '%s\0' data.bin.[0-9]* | sort -zV > "$work/list")
(cd "$work/ours" && split -n "l/$cores" -d -a 3 --additional-suffix=.sha256 data.bin.sha256 .share.)
cat "$src" > /dev/null
split_set() { rm -rf "$work/theirs"; mkdir "$work/theirs"; sync; }
joined() { rm -f "$work/joined" "$work/data.bin"; sync; }

declare -A samples
# step NAME CMD...: one timed run of ours, appended to the samples of NAME.
step() {
  local name=$1
  shift
  samples[$name]+="$(time_ours "$@") "
}
ours_round() {
  for build_cli in "$cli" ${other:+"$other"}; do
    tag=ours
    [ "$build_cli" = "$cli" ] || tag=other
    split_set
    step "$tag split" "$build_cli" split "$src" -s "$kib" --no-checksum-file -o "$work/theirs"
    joined
    step "$tag join" "$build_cli" join "$work/ours/data.bin.001" --no-verify -o "$work"
    step "$tag verify1" "$build_cli" verify "$work/ours/data.bin.001" --jobs 1
    step "$tag verifyN" "$build_cli" verify "$work/ours/data.bin.001"
  done
}
theirs_round() {
  split_set
  samples[theirs split]+="$(time_theirs split -b "$part" -d -a "$digits" --numeric-suffixes=1 "$src" "$work/theirs/data.bin.") "
  joined
  samples[theirs join]+="$(time_theirs sh -c 'cd "$1" && xargs -0 cat < "$2" > "$3"' sh "$work/ours" "$work/list" "$work/joined") "
  cmp -s "$src" "$work/joined" || { echo "cat's join differs from the source" >&2; exit 1; }
  joined
  samples[theirs joinsync]+="$(time_theirs sh -c 'cd "$1" && xargs -0 cat < "$2" > "$3" && sync -d "$3"' sh "$work/ours" "$work/list" "$work/joined") "
  # rhash takes the names from where it runs, as sha256sum -c does.
  samples[theirs verify1]+="$(time_theirs sh -c 'cd "$1" && rhash -c data.bin.sha256' sh "$work/ours") "
  samples[theirs verifyN]+="$(time_theirs sh -c 'cd "$1" && for s in .share.*; do rhash -c "$s" >/dev/null & done; wait' sh "$work/ours") "
}
# The side that follows a deletion may pay for the file system's freeing of it in the
# background (XFS frees inodes so): every other round the peers go first.
for ((i = 0; i < runs; i++)); do
  if ((i % 2 == 0)); then
    ours_round
    theirs_round
  else
    theirs_round
    ours_round
  fi
done
joined

# rows TAG: one build's table against the peers.
rows() {
  printf '%-16s %10s %10s %7s\n' task "ours (s)" "theirs (s)" ratio
  local step ours theirs peer
  for step in split join joinsync verify1 verifyN; do
    case $step in
      split) peer="GNU split" ;;
      join) peer="cat of the parts" ;;
      joinsync) peer="cat of the parts, then sync -d of the file" ;;
      verify1) peer="rhash -c; ours --jobs 1" ;;
      verifyN) peer="$cores rhash -c at once; ours $cores jobs" ;;
    esac
    ours=$(printf '%s\n' ${samples[$1 ${step/joinsync/join}]} | median)
    theirs=$(printf '%s\n' ${samples[theirs $step]} | median)
    printf '%-16s %10.3f %10.3f %7s   (vs %s)\n' "$step" "$ours" "$theirs" \
      "$(ratio "$ours" "$theirs")" "$peer"
  done
}
rows ours
if [ -n "$other" ]; then
  echo "-- the same runs, $other:"
  rows other
fi
awk -v k="$(cat "$work/peak")" 'BEGIN { printf "peak resident memory of fendro-cli: %.1f MiB\n", k / 1024 }'

if $trace; then
  for build_cli in "$cli" ${other:+"$other"}; do
    echo "-- system calls of $build_cli (strace -c -f), the calls made at least once a part:"
    for what in split join verify1; do
      log="$work/timing"
      case $what in
        split) split_set
               strace -c -f -o "$log" "$build_cli" split "$src" -s "$kib" --no-checksum-file \
                 -o "$work/theirs" >/dev/null ;;
        join) joined
              strace -c -f -o "$log" "$build_cli" join "$work/ours/data.bin.001" --no-verify \
                -o "$work" >/dev/null 2>&1 ;;
        verify1) strace -c -f -o "$log" "$build_cli" verify "$work/ours/data.bin.001" --jobs 1 \
                   >/dev/null ;;
      esac
      awk -v what="$what" -v n="$count" \
        '$4 ~ /^[0-9]+$/ && $4 >= n { printf "  %-8s %-18s %8d\n", what, $NF, $4 }' "$log"
    done
  done
fi
