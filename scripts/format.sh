#!/usr/bin/env bash
# Lays out C++ sources by the root .clang-format: the files given, or every tracked .cpp/.h of the tree.
# Usage: scripts/format.sh [files...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
if [ $# -gt 0 ]; then
  clang-format -i --style=file "$@"
else
  git ls-files '*.cpp' '*.h' | grep -v '^third_party/' | xargs -P "${VELA_JOBS:-4}" -n 20 clang-format -i --style=file
fi
