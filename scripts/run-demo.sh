#!/usr/bin/env bash
# Builds the editor and runs it on a copy of the demo game folder under build/.
# The editor window and the batch compile are not built yet: for now the program prints its usage.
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
exec "$top/build/release/brackenhold2" "$@"
