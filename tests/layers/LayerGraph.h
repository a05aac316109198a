// The layer rules of src/, checked from the sources' #include lines and the CMake graph:
//   - layers are ranked, lowest first, in the order they are declared (CMakeLists.txt); a file may
//     include headers of its own layer and of lower layers only;
//   - a layer's private headers (any path with a detail/ folder) are included by that layer alone
//     (and by the test suite named after it);
//   - a layer's CMake dependencies on other layers are exactly the layers its sources include;
//   - an include names its header from the src/ root ("base/Log.h"), never with "../";
//   - vela-localcloud (localcloud/) includes none of the client's headers and links none of its layers.
// Every violation is one message that names the file, the line and the fix.
#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace Tessel::Testing {

struct LayerGraph {
    std::vector<std::string> layers;                     // lowest first
    std::map<std::string, std::set<std::string>> links;  // layer -> the layers its CMake target links
    std::set<std::string> peerLinks;                     // the layers vela-localcloud's library links
};

// Reads the graph the build writes at configure time. Each line is "layer NAME: LIBS" or
// "peer localcloud: LIBS", LIBS a ;-list of link items; items vela_NAME name layers.
LayerGraph ReadLayerGraph(const std::filesystem::path& file);

// Checks the tree at `root` (src/, tests/, bench/, fuzz/, localcloud/ below it) against `graph`.
std::vector<std::string> CheckLayers(const std::filesystem::path& root, const LayerGraph& graph);

}  // namespace Tessel::Testing
