#!/usr/bin/env bash
# The batch compile as a person runs it: the program on a copy of the demo game folder, without a display.
#   compile     the demo level compiles (exit 0) into Maps/demo.hxm; a second run, and one on a single
#               thread, give the same bytes
#   unreadable  a project that cannot be opened (not a project, or missing) exits 3, says so, compiles
#               nothing and leaves the map that is there as it was
#   methods     the lighting method of the settings file is the one the compile uses: no light, quick
#               illumination and ray tracing each say their stage and give maps of their own; the settings
#               file is left as it was
#   subdivided  with world subdivision on, the demo level compiles into one cell per room with no problems
#   unwritable  a map that cannot be written whole (the file size limit stops it half-way) exits 6 and leaves
#               the previous map and no stray file
# Usage: batch_compile_demo.sh <brackenhold2> <demo folder> compile|unreadable|methods|subdivided|unwritable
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

# A settings file of the editor's settings store with the given DWORD values ("Name=value" arguments).
settings() {
  mkdir -p "$XDG_CONFIG_HOME/Tallowin"
  {
    echo '[HKEY_CURRENT_USER\Software\Tallowin\Brackenhold]'
    for pair in "$@"; do printf '"%s"=dword:%08x\n' "${pair%%=*}" "${pair#*=}"; done
  } >"$XDG_CONFIG_HOME/Tallowin/Brackenhold.settings"
}

if [ "$mode" = methods ]; then
  stages=("Clearing Lightmaps..." "Illuminating Lightmaps..." "Raytracing Lightmaps...")
  for method in 0 1 2; do
    settings LightingMethod=$method
    cp "$XDG_CONFIG_HOME/Tallowin/Brackenhold.settings" "$work/settings.before"
    status=0
    "$program" Brackenhold/Projects/demo.bhp 2>"$work/method$method.err" || status=$?
    [ $status -eq 0 ] || { cat "$work/method$method.err"; fail "method $method: exit $status"; }
    # A batch run writes nothing back: the settings file stays as it was.
    cmp -s "$XDG_CONFIG_HOME/Tallowin/Brackenhold.settings" "$work/settings.before" ||
      fail "method $method: the batch compile rewrote the settings file"
    for other in 0 1 2; do
      if [ $other -eq $method ]; then
        grep -qF "${stages[$other]}" "$work/method$method.err" || fail "method $method: no \"${stages[$other]}\""
      elif grep -qF "${stages[$other]}" "$work/method$method.err"; then
        fail "method $method ran the stage of method $other"
      fi
    done
    cp Maps/demo.hxm "$work/method$method.hxm"
  done
  ! cmp -s "$work/method0.hxm" "$work/method1.hxm" || fail "no light and quick illumination gave the same map"
  ! cmp -s "$work/method1.hxm" "$work/method2.hxm" || fail "quick illumination and ray tracing gave the same map"
  echo "each lighting method of the settings compiles its own map"
  exit 0
fi

if [ "$mode" = subdivided ]; then
  settings SubdivideWorld=1 LightingMethod=2
  status=0
  "$program" Brackenhold/Projects/demo.bhp 2>"$work/sub.err" || status=$?
  [ $status -eq 0 ] || { cat "$work/sub.err"; fail "the subdivided compile exited $status"; }
  grep -q '^3 Cell(s) created$' "$work/sub.err" || { cat "$work/sub.err"; fail "not one cell per room"; }
  ! grep -q 'Problem solver' "$work/sub.err" || { cat "$work/sub.err"; fail "the problem solver found problems"; }
  [ -s Maps/demo.hxm ] || fail "no map"
  echo "the demo level compiles with world subdivision into one cell per room"
  exit 0
fi

mkdir -p Maps
if [ "$mode" = unwritable ]; then
  "$program" Brackenhold/Projects/demo.bhp 2>/dev/null || fail "the first compile failed"
  cp Maps/demo.hxm "$work/before.hxm"
  size=$(stat -c %s Maps/demo.hxm)
  status=0
  # Half the map's size in 1,024-byte blocks; with the signal ignored, the write past it fails instead.
  (trap '' XFSZ; ulimit -f $((size / 2048)); exec "$program" Brackenhold/Projects/demo.bhp) 2>"$work/full.err" ||
    status=$?
  [ $status -eq 6 ] || { cat "$work/full.err"; fail "exit $status, not 6"; }
  grep -q 'could not be written; the previous one is as it was' "$work/full.err" || fail "no closing line"
  cmp -s Maps/demo.hxm "$work/before.hxm" || fail "the previous map changed"
  [ "$(ls -A Maps)" = demo.hxm ] || fail "other files in Maps: $(ls -A Maps)"
  echo "a map that cannot be written whole leaves the previous one"
  exit 0
fi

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
