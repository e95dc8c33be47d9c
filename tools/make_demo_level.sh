#!/usr/bin/env bash
# Rebuilds the demo level demo/Brackenhold/Projects/demo.bhp, its intro movie demo/Anim/intro.mvi and the demo
# prefab demo/Brackenhold/Prefabs/rooms/store_room.bhk with bh_demo_level, which makes them through the scene's own
# code and writes them with the project and prefab writers. The tool runs in a temporary copy of demo/ (the
# material scan writes its cache there), so demo/ changes only by those three files.
#
#   tools/make_demo_level.sh [--check | --repeatable]
#
# bh_demo_level is built in build/tools (Release) when missing or older than the sources it uses;
# BH_DEMO_LEVEL names another build of it. With --check the level is made into the temporary copy and
# compared with the committed ones: the exit code is 1 when they differ. With --repeatable they are made twice and
# the two must be the same bytes (the test build runs this, so a change to brush building elsewhere does not
# fail it before the level is regenerated).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

check=0
[ "${1:-}" = "--check" ] && check=1
[ "${1:-}" = "--repeatable" ] && check=2

tool=${BH_DEMO_LEVEL:-build/tools/tools/bh_demo_level}
if [ -z "${BH_DEMO_LEVEL:-}" ]; then
  if [ ! -x "$tool" ] || [ -n "$(find tools/demo_level shell scene objects entities windows foundation platform \
      -newer "$tool" -print -quit)" ]; then
    cmake -S . -B build/tools -G Ninja -DCMAKE_BUILD_TYPE=Release -DBH_TESTS=OFF >/dev/null
    cmake --build build/tools --target bh_demo_level -j "${BH_JOBS:-4}" >/dev/null
  fi
fi
tool=$(cd "$(dirname "$tool")" && pwd)/$(basename "$tool")

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
cp -a demo/. "$stage/"
# The controller reads and writes the editor settings: a fresh store of its own, never the user's.
export XDG_CONFIG_HOME="$stage/.config"
mkdir -p "$XDG_CONFIG_HOME"
mkdir -p "$stage/Brackenhold/Projects" "$stage/Brackenhold/Prefabs/rooms" "$stage/Anim"
files=(Brackenhold/Projects/demo.bhp Anim/intro.mvi Brackenhold/Prefabs/rooms/store_room.bhk)
make_all() {
  (cd "$stage" && "$tool" "Brackenhold\\Projects\\demo.bhp" && "$tool" --prefab "Brackenhold\\Prefabs\\rooms\\store_room.bhk")
}
make_all
if [ "$check" = 2 ]; then
  for f in "${files[@]}"; do cp "$stage/$f" "$stage/$f.first"; done
  make_all
  for f in "${files[@]}"; do
    if ! cmp -s "$stage/$f" "$stage/$f.first"; then
      echo "make_demo_level: two runs of bh_demo_level gave different bytes for $f" >&2
      exit 1
    fi
  done
  echo "make_demo_level: two runs give the same bytes"
  exit 0
fi
if [ "$check" = 1 ]; then
  status=0
  for f in "${files[@]}"; do
    if cmp -s "$stage/$f" "demo/$f"; then
      echo "make_demo_level: demo/$f matches its generator"
    else
      echo "make_demo_level: demo/$f differs from its generator's output" >&2
      status=1
    fi
  done
  exit $status
fi
for f in "${files[@]}"; do
  mkdir -p "demo/$(dirname "$f")"
  cp "$stage/$f" "demo/$f"
  echo "make_demo_level: demo/$f regenerated"
done
