#!/usr/bin/env bash
# Runs libFuzzer targets for a fixed number of inputs each.
#   run.sh [--bin-dir DIR] [--runs N] [target ...]   (no target: every *_fuzzer built in DIR)
# Each target starts from its seed corpus tests/fuzz/corpus/<target>/ (copied, so the tree stays clean)
# plus the damaged fixtures listed there. A crash, leak or timeout makes the script fail.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin_dir="$here/../../build/fuzz/tests/fuzz"
runs=100000
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --bin-dir) bin_dir=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    *) targets+=("$1"); shift ;;
  esac
done
# BH_FUZZ_SMOKE_RUNS, when set, takes the place of --runs (a quicker pass for pre-merge checks).
runs=${BH_FUZZ_SMOKE_RUNS:-$runs}
if [ ${#targets[@]} -eq 0 ]; then
  for f in "$bin_dir"/*_fuzzer; do [ -x "$f" ] && targets+=("$(basename "$f")"); done
fi
status=0
for t in "${targets[@]}"; do
  exe="$bin_dir/$t"
  if [ ! -x "$exe" ]; then echo "missing fuzz target: $exe"; status=1; continue; fi
  work=$(mktemp -d)
  if [ -d "$here/corpus/$t" ]; then cp -a "$here/corpus/$t/." "$work/"; fi
  echo "== $t: $runs runs"
  # Targets that construct the controller read and write the settings store: keep it out of the user's.
  config=$(mktemp -d)
  if ! (cd "$work" && XDG_CONFIG_HOME="$config" "$exe" -runs="$runs" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$work/" "$work" 2>&1 | tail -n 5); then
    echo "fuzz target $t failed; artifacts in $work"; status=1; rm -rf "$config"; continue
  fi
  rm -rf "$work" "$config"
done
exit $status
