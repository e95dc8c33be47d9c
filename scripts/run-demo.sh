#!/usr/bin/env bash
# Builds the editor and opens it on a copy of the demo game folder under build/demo-work. Without a display
# (no DISPLAY or WAYLAND_DISPLAY) it runs the batch compile of the demo project instead, which needs no
# window, and says what it did; arguments are passed on to the program.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
source scripts/packages.sh
bash scripts/deps.sh "${BUILD_PACKAGES[@]}"
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBH_TESTS=OFF >/dev/null
cmake --build build/release -j "$(nproc)"
work="$top/build/demo-work"
rm -rf "$work"
mkdir -p "$work"
cp -a demo/. "$work/"
cd "$work"
if [ $# -gt 0 ] || [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  echo "Opening the editor in $work"
  exec "$top/build/release/brackenhold2" "$@"
fi
project=$(find Brackenhold/Projects -maxdepth 1 -iname '*.bhp' 2>/dev/null | sort | head -n 1 || true)
echo "No display: the editor window needs one (set DISPLAY, or run it under xvfb-run)."
if [ -z "$project" ]; then
  echo "The demo folder has no project (Brackenhold/Projects/*.bhp) to compile yet; nothing was compiled."
  exit 0
fi
echo "Running the batch compile of $work/$project instead:"
status=0
"$top/build/release/brackenhold2" "$project" || status=$?
if [ $status -eq 0 ]; then
  map=$(ls -t Maps/*.hxm 2>/dev/null | head -n 1 || true)
  echo "The map went to $work/${map:-Maps/}."
else
  echo "The batch compile ended with exit code $status (see the messages above); no map was written."
fi
exit $status
