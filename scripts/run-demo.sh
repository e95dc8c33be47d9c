#!/usr/bin/env bash
# Builds the editor and opens the demo level (Brackenhold/Projects/demo.bhp) in it, on a copy of the demo
# game folder under build/demo-work. Without a display
# (no DISPLAY or WAYLAND_DISPLAY) it runs the batch compile of the demo project instead, which needs no
# window, and says what it did; arguments are passed on to the program.
# Every way it runs uses the demo's own settings store, build/demo-settings, kept from run to run (the folder
# copy is made afresh each time): what the demo editor's preferences page chose (the lighting method among
# them) is what the next batch compile of the demo uses.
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
export XDG_CONFIG_HOME="$top/build/demo-settings"
settings="$XDG_CONFIG_HOME/Tallowin/Brackenhold.settings"
mkdir -p "$XDG_CONFIG_HOME/Tallowin"
if [ $# -gt 0 ]; then
  exec "$top/build/release/brackenhold2" "$@"
fi
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  # The demo's store reopens the demo level at start-up, as "Reload last project at startup" reopens the
  # project opened last; every other value the editor wrote into it last time stays.
  kept=""
  [ -f "$settings" ] && kept=$(grep -v -e '^"AutoLoadProject"=' -e '^"File1"=' "$settings" || true)
  {
    printf '%s\n' '[HKEY_CURRENT_USER\Software\Tallowin\Brackenhold]' '"AutoLoadProject"=dword:00000001' \
      '[HKEY_CURRENT_USER\Software\Local AppWizard-Generated Applications\Brackenhold2\Recent File List]' \
      '"File1"="Brackenhold\\Projects\\demo.bhp"'
    [ -z "$kept" ] || printf '%s\n' "$kept"
  } > "$settings.new"
  mv "$settings.new" "$settings"
  echo "Opening the editor on Brackenhold/Projects/demo.bhp in $work"
  exec "$top/build/release/brackenhold2"
fi
project=$(find Brackenhold/Projects -maxdepth 1 -iname '*.bhp' 2>/dev/null | sort | head -n 1 || true)
echo "No display: the editor window needs one (set DISPLAY, or run it under xvfb-run)."
if [ -z "$project" ]; then
  echo "The demo folder has no project (Brackenhold/Projects/*.bhp) to compile yet; nothing was compiled."
  exit 0
fi
echo "Running the batch compile of $work/$project instead, with the demo's settings ($settings):"
status=0
"$top/build/release/brackenhold2" "$project" || status=$?
if [ $status -eq 0 ]; then
  map=$(ls -t Maps/*.hxm 2>/dev/null | head -n 1 || true)
  echo "The map went to $work/${map:-Maps/}."
else
  echo "The batch compile ended with exit code $status (see the messages above); no map was written."
fi
exit $status
