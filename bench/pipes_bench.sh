#!/usr/bin/env bash
# Times fendro-cli with pipes and in little space against its peers, side by side in one run:
#   split of a pipe          cat f | fendro-cli split - -s 100M   vs  fendro-cli split f -s 100M
#   join to a pipe           fendro-cli join x.001 -o - > out      vs  cat x.* > out
#                            (checked against the checksum file, and with --no-verify)
#   join in place            fendro-cli join x.001 --in-place      vs  fendro-cli join x.001
# and the peak extra space of the join in place: df of its file system, polled during the
# run, less what was used before. Run as root, that file system is a tmpfs of its own, so
# that nobody else's files move the figure; otherwise it is the work directory's.
# Each figure is the median of several runs with the file in the page cache; the ratio is
# ours divided by the peer's.
#
# Usage: bench/pipes_bench.sh [-b BUILD_DIR] [-d WORK_DIR] [-r RUNS] [SIZE_MIB]
#   default: build, a fresh directory under /tmp, 5 runs, 1024 MiB.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build="$here/../build"
work=""
runs=5
while getopts "b:d:r:" opt; do
  case $opt in
    b) build=$OPTARG ;;
    d) work=$OPTARG ;;
    r) runs=$OPTARG ;;
    *) echo "usage: $0 [-b BUILD_DIR] [-d WORK_DIR] [-r RUNS] [SIZE_MIB]" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
size=${1:-1024}
cli="$build/app/fendro-cli"
[ -x "$cli" ] || { echo "no $cli: build first" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (Debian package 'time')" >&2; exit 1; }
if [ -z "$work" ]; then work=$(mktemp -d /tmp/fendro-bench.XXXXXX); fi
mkdir -p "$work"
space="$work/space"
mkdir -p "$space"
mounted=""
cleanup() {
  [ -z "$mounted" ] || umount "$space"
  rm -rf "$work"/src "$work"/a "$work"/b "$work"/out "$work"/timing "$work"/stderr \
    "$work"/peak "$space"
}
trap cleanup EXIT
# shellcheck source=bench/timing.sh
. "$here/timing.sh"
echo 0 > "$work/peak"

head -c "$((size * 1024 * 1024))" /dev/urandom > "$work/src"
cat "$work/src" > /dev/null
mkdir -p "$work/a" "$work/b"

# split: from a pipe against the file
pipe_split=() file_split=()
for _ in $(seq "$runs"); do
  rm -f "$work"/a/* "$work"/b/*
  t0=$(now)
  cat "$work/src" | "$cli" split - -s 100M --name src -o "$work/a" > /dev/null
  pipe_split+=("$(elapsed "$t0" "$(now)")")
  file_split+=("$(time_ours "$cli" split "$work/src" -s 100M -o "$work/b")")
done
cmp <(cat "$work"/a/src.[0-9]*) "$work/src" || { echo "split of a pipe differs" >&2; exit 1; }

# join to a pipe against cat of the parts, into a file in both cases
parts=("$work"/b/src.[0-9]*)
checked=() unchecked=() peer=()
for _ in $(seq "$runs"); do
  t0=$(now)
  "$cli" join "$work/b/src.001" -o - > "$work/out" 2> "$work/stderr"
  checked+=("$(elapsed "$t0" "$(now)")")
  t0=$(now)
  "$cli" join "$work/b/src.001" -o - --no-verify > "$work/out" 2> "$work/stderr"
  unchecked+=("$(elapsed "$t0" "$(now)")")
  t0=$(now)
  cat "${parts[@]}" > "$work/out"
  peer+=("$(elapsed "$t0" "$(now)")")
done
cmp "$work/out" "$work/src" || { echo "cat of the parts differs" >&2; exit 1; }

# join in place against a normal join, on the one file system
if [ "$(id -u)" -eq 0 ] && mount -t tmpfs -o size=$((size * 5 / 2 + 64))m tmpfs "$space"; then
  mounted=yes
  where="a tmpfs of its own"
else
  where="$(df --output=source "$space" | tail -n 1)"
fi
used() { df -B1 --output=used "$space" | tail -n 1; }
inplace=() normal=() peaks=()
for _ in $(seq "$runs"); do
  rm -rf "$space"/*
  cp "$work"/b/src.* "$space"/
  t0=$(now)
  "$cli" join "$space/src.001" > /dev/null 2> "$work/stderr"
  normal+=("$(elapsed "$t0" "$(now)")")
  rm -f "$space/src"
  sync
  before=$(used)
  peak=$before
  "$cli" join "$space/src.001" --in-place > /dev/null 2> "$work/stderr" &
  pid=$!
  t0=$(now)
  while kill -0 "$pid" 2> /dev/null; do
    now_used=$(used)
    [ "$now_used" -gt "$peak" ] && peak=$now_used
    sleep 0.01
  done
  wait "$pid"
  inplace+=("$(elapsed "$t0" "$(now)")")
  peaks+=("$(((peak - before) / 1048576))")
done
cmp "$space/src" "$work/src" || { echo "join in place differs" >&2; exit 1; }

m() { printf '%s\n' "$@" | median; }
# row LABEL OURS THEIRS: the medians and their ratio
row() { printf '%-40s %8.3f s  vs %8.3f s  ratio %s\n' "$1" "$2" "$3" "$(ratio "$2" "$3")"; }
echo "fendro-cli, ${size} MiB, median of $runs runs"
row "split - (from cat | ) vs split FILE" "$(m "${pipe_split[@]}")" "$(m "${file_split[@]}")"
row "join -o - > out (checked) vs cat" "$(m "${checked[@]}")" "$(m "${peer[@]}")"
row "join -o - --no-verify > out vs cat" "$(m "${unchecked[@]}")" "$(m "${peer[@]}")"
row "join --in-place vs join" "$(m "${inplace[@]}")" "$(m "${normal[@]}")"
echo "join --in-place peak extra space on $where: $(printf '%s\n' "${peaks[@]}" | sort -n | tail -n 1) MiB (one part: 100 MiB)"
