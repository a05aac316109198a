#!/usr/bin/env bash
# Installs what is missing, builds, and runs the toolbox headless at its menu, printing what it shows.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh" default vela-toolbox vela-localcloud
exec "$root/build/default/src/app/vela-toolbox" --headless --frames 3 --dump-ui "$@"
