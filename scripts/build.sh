#!/usr/bin/env bash
# Installs what is missing, then configures and builds one preset (default: "default").
# Usage: scripts/build.sh [preset] [ninja targets...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
preset=${1:-default}
shift || true
"$root/scripts/install-deps.sh"
cd "$root"
if [ ! -f "build/$preset/build.ninja" ]; then
  cmake --preset "$preset" >/dev/null
fi
jobs=${VELA_JOBS:-$("$root/scripts/cpus.sh")}
cmake --build "build/$preset" --parallel "$jobs" ${1:+--target "$@"}
