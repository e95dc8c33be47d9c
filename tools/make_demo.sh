#!/usr/bin/env bash
# Regenerates every generated file of the demo game folder demo/ (textures, meshes, material scripts and the
# ".fs" archives) from the generators under tools/. The hand-written definition files in demo/ (entities.def,
# the script syntax, actor definitions, dir_groups.def, mpgames.def) are sources and stay as they are; the
# font images come from tools/fonts/make_fonts.sh.
#
#   tools/make_demo.sh [--check]
#
# The archive tool bh_fsbuild is built in build/tools (Release) when it is missing or older than its sources;
# BH_FSBUILD names another build of it instead (the test build runs the check this way).
# With --check the folder is regenerated into a temporary copy and compared with demo/: the exit code is 1 when
# any generated file differs (the generators must give the same bytes on every run and machine).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

check=0
[ "${1:-}" = "--check" ] && check=1

tool=${BH_FSBUILD:-build/tools/tools/bh_fsbuild}
if [ -z "${BH_FSBUILD:-}" ] && { [ ! -x "$tool" ] || [ -n "$(find tools/fsbuild -newer "$tool" -print -quit)" ]; }; then
  cmake -S . -B build/tools -G Ninja -DCMAKE_BUILD_TYPE=Release -DBH_TESTS=OFF >/dev/null
  cmake --build build/tools --target bh_fsbuild -j "${BH_JOBS:-4}" >/dev/null
fi

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
out=demo
if [ "$check" = 1 ]; then
  out="$stage/demo"
  mkdir -p "$out"
fi

python3 -B tools/demo/make_demo_data.py "$out" "$stage/archives"
mkdir -p "$out/Data" "$out/Addons"
"$tool" "$stage/archives/Data/base" "$out/Data/base.fs"
"$tool" "$stage/archives/Addons/metal_update" "$out/Addons/metal_update.fs"

if [ "$check" = 1 ]; then
  status=0
  while IFS= read -r -d '' file; do
    relative=${file#"$out/"}
    if ! cmp -s "$file" "demo/$relative"; then
      echo "make_demo: demo/$relative differs from its generator's output" >&2
      status=1
    fi
  done < <(find "$out" -type f -print0)
  [ "$status" = 0 ] && echo "make_demo: every generated file of demo/ matches its generator"
  exit "$status"
fi
echo "make_demo: demo/ regenerated"
