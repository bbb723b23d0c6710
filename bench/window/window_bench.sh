#!/usr/bin/env bash
# Times the main window's split, join and checksum of one file against fendro-cli doing the
# same work, side by side in one run (median of 3 rounds by default), with the file and its
# parts on tmpfs so that the figures measure the programs, not the disk.
#
# Usage: bench/window/window_bench.sh [-b BUILD_DIR] [-d WORK_DIR] [-r ROUNDS] [SIZE_MIB]
#   default: build, a fresh directory under /dev/shm (else /tmp), 3 rounds, 1024 MiB.
#        bench/window/window_bench.sh -s SHOT_DIR [-b BUILD_DIR]: screenshots of the pages.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build="$here/../../build"
work=""
rounds=3
shots=""
while getopts "b:d:r:s:" opt; do
  case $opt in
    b) build=$OPTARG ;;
    d) work=$OPTARG ;;
    r) rounds=$OPTARG ;;
    s) shots=$OPTARG ;;
    *) echo "usage: $0 [-b BUILD_DIR] [-d WORK_DIR] [-r ROUNDS] [SIZE_MIB] | -s SHOT_DIR" >&2
       exit 2 ;;
  esac
done
shift $((OPTIND - 1))
size=${1:-1024}

bench="$build/bench/window/fendro_bench_window"
cli="$build/app/fendro-cli"
for program in "$bench" "$cli"; do
  [ -x "$program" ] || { echo "no $program: build first" >&2; exit 1; }
done
export QT_QPA_PLATFORM=offscreen

if [ -n "$shots" ]; then
  exec "$bench" --screenshots "$shots"
fi

if [ -z "$work" ]; then
  base=/tmp
  # Source, parts and joined file: three times the size.
  avail=$(df -Pm /dev/shm 2>/dev/null | awk 'NR == 2 { print $4 }')
  [ -n "$avail" ] && [ "$avail" -gt $((size * 3 + 256)) ] && base=/dev/shm
  work=$(mktemp -d "$base/fendro-window-bench.XXXXXX")
  trap 'rm -rf "$work"' EXIT
fi
mkdir -p "$work"
head -c "$((size * 1024 * 1024))" /dev/urandom > "$work/data.bin"
echo "file: $work/data.bin, $size MiB"
"$bench" --cli "$cli" --file "$work/data.bin" --rounds "$rounds"
