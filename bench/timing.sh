# Timing helpers shared by the bench scripts; sourced, not run. The caller sets $work, a
# directory holding the files "timing" and "stderr" (scratch) and "peak" (our peak memory so
# far, KiB).

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.6f\n", b - a }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# time_ours CMD...: runs under /usr/bin/time, records peak memory, prints seconds. What the
# command says on stderr (a join's note on its checks) is shown only when it fails.
time_ours() {
  local t0 t1 kib
  t0=$(now)
  if ! /usr/bin/time -f %M -o "$work/timing" "$@" >/dev/null 2>"$work/stderr"; then
    cat "$work/stderr" >&2
    return 1
  fi
  t1=$(now)
  # Runs in a subshell: the peak goes through a file.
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
