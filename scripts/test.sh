#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test through CTest.
# The libFuzzer targets are built with clang (when present) and CTest runs each of them briefly.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
source scripts/packages.sh
bash scripts/deps.sh "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
# Layering, Qt confinement and the shape of every source file, before anything is built.
python3 scripts/check-layers.py
jobs=${BH_JOBS:-$(nproc)}  # BH_JOBS caps parallel compiles on a shared machine

fuzz_args=()
if command -v clang++ >/dev/null 2>&1; then
  cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DBH_FUZZ=ON -DBH_TESTS=OFF >/dev/null
  cmake --build build/fuzz -j "$jobs"
  fuzz_args=(-DBH_FUZZ_BIN_DIR="$top/build/fuzz/tests/fuzz")
fi

cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBH_SANITIZE=ON -DBH_BENCH=ON "${fuzz_args[@]}" >/dev/null
cmake --build build/test -j "$jobs"
# A comma-decimal locale for the tests that prove number text ignores the user's locale.
if [ ! -d build/locale/de_DE.UTF-8 ] && command -v localedef >/dev/null 2>&1; then
  mkdir -p build/locale
  localedef -i de_DE -f UTF-8 build/locale/de_DE.UTF-8 >/dev/null 2>&1 || true
fi
export LOCPATH="$top/build/locale"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export LSAN_OPTIONS="suppressions=$top/tests/lsan.supp"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cd build/test
ctest --output-on-failure -j "$jobs"
