#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite of one preset (default: "default").
# Usage: scripts/test.sh [preset] [extra ctest arguments...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
preset=${1:-default}
shift || true
"$root/scripts/build.sh" "$preset"
cd "$root/build/$preset"
jobs=${VELA_JOBS:-$("$root/scripts/cpus.sh")}
ctest --output-on-failure --parallel "$jobs" --timeout 300 "$@"
