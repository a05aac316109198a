// Feeds arbitrary bytes to the map tile reader: it must return a mesh whose indices all name a
// vertex, or refuse with TileMeshError, and never read a file or crash.
#include "mapscene/TileMeshGlb.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const Tessel::MapScene::TileMesh mesh = Tessel::MapScene::ReadGlbTile(std::span(data, size));
        if (mesh.triangles.size() % 3 != 0) std::abort();
        for (std::uint32_t index : mesh.triangles) {
            if (index >= mesh.positions.size()) std::abort();
        }
        if (!mesh.colors.empty() && mesh.colors.size() != mesh.positions.size()) std::abort();
    } catch (const Tessel::MapScene::TileMeshError&) {}
    return 0;
}
