#!/usr/bin/env bash
# Makes the generated files of the sample world (data/world, or the world folder given): the tag maps
# of the "Lobby" service's blocks and the mesh tile of every block the world lists, all written by the
# toolbox's own synthetic-world code. The files are kept in the repository, so the world serves them
# as it is checked out (vela-localcloud links none of the toolbox's code and cannot make them itself);
# tests/app/SampleWorldTest.cpp checks that they are what this script writes.
#   tags/<Atrium>.json    ids 0-23: the walls of the live synthetic walk (--frame-source synthetic)
#   tags/<Corridor>.json  ids 24-47, tags/<East wing>.json 48-71, tags/<Roof>.json 72-95: rooms of
#                         the same shape, told apart by their tags
#   tiles/*.glb           the synthetic room, once per tile address of blockservices.json
# Usage: scripts/make-sample-world.sh [WORLD]   (VELA_TOOLBOX: the vela-toolbox to use)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
world=${1:-$root/data/world}
toolbox=${VELA_TOOLBOX:-$root/build/default/src/app/vela-toolbox}
lobby=3f6c2a10-8b1e-4c5d-9a7f-1e2d3c4b5a60
# The service's maps in the order of services.json; each takes the lowest tag ids the ones before left.
blocks=(0c9e7a52-3d14-4b6f-8a21-5e7f9c0d1a01 0c9e7a52-3d14-4b6f-8a21-5e7f9c0d1a02
  0c9e7a52-3d14-4b6f-8a21-5e7f9c0d1c00 0c9e7a52-3d14-4b6f-8a21-5e7f9c0d1a04)

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
rm -rf "$world/tags" "$world/tiles"
for block in "${blocks[@]}"; do
  # The recording is only the carrier of the tag map; it is thrown away.
  "$toolbox" tfs synth --out "$scratch/$block.tfs" --seconds 0.1 --fps 10 --size 64x48 \
    --world "$world" --app-id "$lobby" --block "$block" >/dev/null
done
"$toolbox" tfs tiles --world "$world" >/dev/null
echo "tag maps in $world/tags, tiles in $world/tiles" >&2
