#!/usr/bin/env bash
# Rebuilds the demo level demo/Brackenhold/Projects/demo.bhp with bh_demo_level, which makes it through the
# scene's own code and writes it with the project writer. The tool runs in a temporary copy of demo/ (the
# material scan writes its cache there), so demo/ changes only by the project file.
#
#   tools/make_demo_level.sh [--check | --repeatable]
#
# bh_demo_level is built in build/tools (Release) when missing or older than the sources it uses;
# BH_DEMO_LEVEL names another build of it. With --check the level is made into the temporary copy and
# compared with the committed one: the exit code is 1 when they differ. With --repeatable it is made twice and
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
mkdir -p "$stage/Brackenhold/Projects"
(cd "$stage" && "$tool" "Brackenhold\\Projects\\demo.bhp")
made="$stage/Brackenhold/Projects/demo.bhp"
if [ "$check" = 2 ]; then
  cp "$made" "$stage/first.bhp"
  (cd "$stage" && "$tool" "Brackenhold\\Projects\\demo.bhp")
  if cmp -s "$made" "$stage/first.bhp"; then
    echo "make_demo_level: two runs give the same bytes"
    exit 0
  fi
  echo "make_demo_level: two runs of bh_demo_level gave different bytes" >&2
  exit 1
fi
if [ "$check" = 1 ]; then
  if cmp -s "$made" demo/Brackenhold/Projects/demo.bhp; then
    echo "make_demo_level: demo/Brackenhold/Projects/demo.bhp matches its generator"
    exit 0
  fi
  echo "make_demo_level: demo/Brackenhold/Projects/demo.bhp differs from its generator's output" >&2
  exit 1
fi
mkdir -p demo/Brackenhold/Projects
cp "$made" demo/Brackenhold/Projects/demo.bhp
echo "make_demo_level: demo/Brackenhold/Projects/demo.bhp regenerated"
