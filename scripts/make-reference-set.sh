#!/usr/bin/env bash
# Makes the reference set of synthetic recordings that `vela-toolbox regress` is checked on: one per
# case a map builder meets, each with the outcome it must reach beside it ("<name>.tfs.expect.json",
# docs/regression-report.md), in a copy of the sample world that holds the tag maps of their blocks.
#   well-lit   640x480, the full room of tags in good light        Found, < 1 cm and < 0.1° median
#   dim        640x480, a quarter of the light and sensor noise    Found, < 2 cm median
#   fast-turn  640x480, quick head turns with motion blur           Found on about half, < 3 cm median
#   few-tags   320x240, ten tags in another block                   Found on some frames, < 6 cm median
#   no-tags    320x240, a block with no tags at all                 NotFound throughout
# The accuracy claim is made at 640x480; the last two cases are about the outcome, so they stay small
# to keep the set quick to replay. The world's service paces nothing: `regress --jobs N` replays N
# recordings at once under one account, and a minimum interval per API key would refuse most of their
# requests (the replays would pace each other, not measure the map). Its group grants 1000 requests a
# second: the replays run as fast as the answers come and spread their requests under the group's rate,
# so the sample world's 20 would make the group's limit, not the map, the measure of a run.
# Serve OUT/world with vela-localcloud and replay OUT/recordings
# against the "Lobby" service (3f6c2a10-8b1e-4c5d-9a7f-1e2d3c4b5a60).
# Usage: scripts/make-reference-set.sh OUT [SECONDS]   (VELA_TOOLBOX: the vela-toolbox to use)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:?usage: make-reference-set.sh OUT [SECONDS]}
seconds=${2:-2}
toolbox=${VELA_TOOLBOX:-$root/build/default/src/app/vela-toolbox}
lobby=3f6c2a10-8b1e-4c5d-9a7f-1e2d3c4b5a60
atrium=0c9e7a52-3d14-4b6f-8a21-5e7f9c0d1a01
second=0c9e7a52-3d14-4b6f-8a21-5e7f9c0d1a02
fourth=0c9e7a52-3d14-4b6f-8a21-5e7f9c0d1a04

rm -rf "$out/world" "$out/recordings"
mkdir -p "$out/recordings"
cp -R "$root/data/world" "$out/world"
sed -i -E 's/"minRequestIntervalMs": *[0-9]+/"minRequestIntervalMs": 0/' "$out/world/localization.json"
grep -q '"minRequestIntervalMs": 0' "$out/world/localization.json"
sed -i -E '/"grp-campus-01"/s/"qps": *[0-9]+/"qps": 1000/' "$out/world/groups.json"
grep -q '"qps": 1000' "$out/world/groups.json"

# synth NAME EXPECTATION-JSON [tfs synth options...]
synth() {
  local name=$1 expect=$2
  shift 2
  "$toolbox" tfs synth --out "$out/recordings/$name.tfs" --seconds "$seconds" --fps 10 \
    --world "$out/world" --app-id "$lobby" "$@" >/dev/null
  printf '%s\n' "$expect" >"$out/recordings/$name.tfs.expect.json"
}

synth well-lit '{"outcome": "Found", "maxMedianPositionCm": 1.0, "maxMedianRotationDegrees": 0.1}' \
  --size 640x480 --block "$atrium"
synth dim '{"outcome": "Found", "maxMedianPositionCm": 2.0, "maxMedianRotationDegrees": 0.2}' \
  --size 640x480 --block "$atrium" --light 0.25 --noise 3
synth fast-turn '{"outcome": "Found", "minFoundRatio": 0.3, "maxMedianPositionCm": 3.0, "maxP90PositionCm": 6.0, "maxMedianRotationDegrees": 0.5}' \
  --size 640x480 --block "$atrium" --turn 0.8 --blur 0.01
synth few-tags '{"outcome": "Found", "minFoundRatio": 0.3, "maxMedianPositionCm": 6.0, "maxP90PositionCm": 10.0, "maxMedianRotationDegrees": 1.0}' \
  --size 320x240 --block "$fourth" --tags 10
synth no-tags '{"outcome": "NotFound"}' --size 320x240 --block "$second" --tags 0
echo "reference set in $out/recordings, its world in $out/world" >&2
