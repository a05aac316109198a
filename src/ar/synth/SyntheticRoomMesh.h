// The mesh of a synthetic room, as a map tile: floor, ceiling and four walls facing inwards, each cut
// into 1 m cells whose vertex colours follow the rendered room (checker floor, panelled walls), so the
// tile drawn over a replayed synthetic frame lines up with what the camera saw. Pure; thread-safe.
#pragma once

#include "ar/synth/SyntheticRoom.h"
#include "mapscene/TileMesh.h"

namespace Tessel::AR::Synth {

MapScene::TileMesh BuildRoomMesh(const SyntheticRoom& room);

}  // namespace Tessel::AR::Synth
