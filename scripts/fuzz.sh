#!/usr/bin/env bash
# Builds the "fuzz" preset (clang, libFuzzer) and runs every fuzz target for N seconds (default 60),
# one after another, on a scratch corpus seeded from fuzz/corpus/<name>/; the seeds are only read.
# Crashes, leaks and undefined behaviour stop a target; their inputs are kept in the scratch folder.
# Usage: scripts/fuzz.sh [seconds] [target names...]   (names as in fuzz/<name>.cpp; default: all)
# VELA_FUZZ_DIR picks the scratch folder (default: a new one under /tmp).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
shift || true
"$root/scripts/build.sh" fuzz
if [ $# -gt 0 ]; then
  names=("$@")
else
  names=()
  for src in "$root"/fuzz/*.cpp; do names+=("$(basename "$src" .cpp)"); done
fi
scratch=${VELA_FUZZ_DIR:-$(mktemp -d /tmp/vela-fuzz.XXXXXX)}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
failed=()
for name in "${names[@]}"; do
  work="$scratch/$name"
  mkdir -p "$work/corpus" "$work/artifacts"
  seeds=()
  [ -d "$root/fuzz/corpus/$name" ] && seeds=("$root/fuzz/corpus/$name")
  echo "== fuzz_$name: ${seconds}s (log: $work/log)"
  if "$root/build/fuzz/fuzz/fuzz_$name" -max_total_time="$seconds" -artifact_prefix="$work/artifacts/" \
       "$work/corpus" "${seeds[@]}" >"$work/log" 2>&1; then
    grep -E '^Done [0-9]+ runs' "$work/log" || true
  else
    echo "   FAILED: $(grep -m1 -E 'ERROR:|runtime error' "$work/log" || echo 'see the log')"
    ls "$work/artifacts"
    failed+=("$name")
  fi
done
echo "scratch corpus and logs: $scratch"
if [ ${#failed[@]} -gt 0 ]; then
  echo "failed: ${failed[*]}" >&2
  exit 1
fi
