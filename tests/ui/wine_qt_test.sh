#!/bin/sh
# A window test under Wine, with its output in a file that is then printed. Qt Test on
# Windows hands what it writes to a standard output that is not a console (under Wine,
# ctest's pipe) to OutputDebugString, where nobody reads it; a file keeps it.
#   wine_qt_test.sh WINE TEST.exe LOG [TEST_ARGS...]
wine=$1 test=$2 log=$3
shift 3
rm -f "$log"
status=0
"$wine" "$test" -o "$log,txt" "$@" || status=$?
[ ! -f "$log" ] || cat "$log"
exit "$status"
