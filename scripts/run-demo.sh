#!/usr/bin/env bash
# Builds the editor and opens the demo level (Brackenhold/Projects/demo.bhp) in it, on a copy of the demo
# game folder under build/demo-work. Without a display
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
if [ $# -gt 0 ]; then
  exec "$top/build/release/brackenhold2" "$@"
fi
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  # The demo runs with a settings store of its own that reopens the demo level at start-up, as
  # "Reload last project at startup" reopens the project opened last.
  export XDG_CONFIG_HOME="$work/.config"
  mkdir -p "$XDG_CONFIG_HOME/Tallowin"
  printf '%s\n' '[HKEY_CURRENT_USER\Software\Tallowin\Brackenhold]' '"AutoLoadProject"=dword:00000001' \
    '[HKEY_CURRENT_USER\Software\Local AppWizard-Generated Applications\Brackenhold2\Recent File List]' \
    '"File1"="Brackenhold\\Projects\\demo.bhp"' > "$XDG_CONFIG_HOME/Tallowin/Brackenhold.settings"
  echo "Opening the editor on Brackenhold/Projects/demo.bhp in $work"
  exec "$top/build/release/brackenhold2"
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
