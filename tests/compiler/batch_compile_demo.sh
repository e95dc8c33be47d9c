#!/usr/bin/env bash
# The batch compile as a person runs it: the program on a copy of the demo game folder, without a display.
#   compile     the demo level compiles (exit 0) into Maps/demo.hxm; a second run, and one on a single
#               thread, give the same bytes
#   unreadable  a project that cannot be opened (not a project, or missing) exits 3, says so, compiles
#               nothing and leaves the map that is there as it was
# Usage: batch_compile_demo.sh <brackenhold2> <demo folder> compile|unreadable
set -euo pipefail
program=$1
demo=$2
mode=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -a "$demo/." "$work/"
cd "$work"
export XDG_CONFIG_HOME="$work/config"
unset DISPLAY WAYLAND_DISPLAY
fail() {
  echo "FAIL: $*"
  exit 1
}

if [ "$mode" = compile ]; then
  status=0
  "$program" Brackenhold/Projects/demo.bhp 2>"$work/first.err" || status=$?
  [ $status -eq 0 ] || { cat "$work/first.err"; fail "the demo level's batch compile exited $status"; }
  [ -s Maps/demo.hxm ] || fail "no Maps/demo.hxm after the compile"
  grep -q 'compiled "Brackenhold/Projects/demo.bhp" into Maps\\demo.hxm' "$work/first.err" || fail "no closing line"
  grep -q '^Map compilation finished$' "$work/first.err" || fail "no progress text on standard error"
  cp Maps/demo.hxm "$work/first.hxm"
  "$program" Brackenhold/Projects/demo.bhp 2>/dev/null || fail "the second compile failed"
  cmp -s Maps/demo.hxm "$work/first.hxm" || fail "the second compile gave other bytes"
  BH_SW_THREADS=1 "$program" Brackenhold/Projects/demo.bhp 2>/dev/null || fail "the one-thread compile failed"
  cmp -s Maps/demo.hxm "$work/first.hxm" || fail "one thread gave other bytes than all threads"
  echo "the demo level compiles into Maps/demo.hxm, the same bytes on every run"
  exit 0
fi

mkdir -p Maps
printf 'the map of an earlier compile' >Maps/demo.hxm
cp Maps/demo.hxm "$work/before.hxm"
printf 'not a project' >Brackenhold/Projects/broken.bhp
for project in Brackenhold/Projects/broken.bhp Brackenhold/Projects/missing.bhp; do
  status=0
  "$program" "$project" 2>"$work/bad.err" || status=$?
  [ $status -eq 3 ] || { cat "$work/bad.err"; fail "$project: exit $status, not 3"; }
  grep -q "cannot open the project \"$project\"" "$work/bad.err" || fail "$project: no message"
  cmp -s Maps/demo.hxm "$work/before.hxm" || fail "$project: the map that was there changed"
  [ "$(ls Maps)" = demo.hxm ] || fail "$project: a map was written"
  [ ! -e Brackenhold/Brackenhold2000.log ] || fail "$project: a compile log was written"
done
echo "a project that cannot be opened exits 3 and touches no map"
