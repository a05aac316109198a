/*
 * Checks that a source tree keeps to its layer order and that the links declared in CMake match
 * the includes in the code. ReadLayerGraph turns the text file written by CMake into a LayerGraph,
 * and CheckLayers hands that to a Checker, which scans the sources line by line. Layers are held
 * to the order, to each other's public headers and to their links; tests, benchmarks and fuzz
 * targets only to the public headers; localcloud may use no layer at all. Each breach becomes one
 * message with its remedy, and an empty result means that none was found.
 */
#include "layers/LayerGraph.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string_view>

namespace Tessel::Testing {
namespace {

namespace fs = std::filesystem;

struct Include {
    int line = 0;
    std::string path;  // as written between the quotes or angle brackets
};

// The #include lines of a source file.
std::vector<Include> ReadIncludes(const fs::path& file) {
    // The scan knows no preprocessor: an include inside a block comment or an inactive #if counts
    // as well. A file that cannot be opened gives an empty list.
    std::ifstream in(file);
    std::vector<Include> includes;
    std::string text;
    for (int line = 1; std::getline(in, text); ++line) {
        std::string_view rest(text);
        const auto skipBlanks = [&rest] {
            while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
        };
        skipBlanks();
        if (rest.empty() || rest.front() != '#') continue;
        rest.remove_prefix(1);
        skipBlanks();
        // This also lets words such as include_next through, but the quote or bracket demanded
        // below drops them, as it drops an include that names a macro.
        if (!rest.starts_with("include")) continue;
        rest.remove_prefix(std::string_view("include").size());
        skipBlanks();
        if (rest.empty() || (rest.front() != '"' && rest.front() != '<')) continue;
        const char close = rest.front() == '"' ? '"' : '>';
        rest.remove_prefix(1);
        const std::size_t end = rest.find(close);
        if (end == std::string_view::npos) continue;
        includes.push_back({line, std::string(rest.substr(0, end))});
    }
    return includes;
}

// The comparison is case-sensitive, and files with other extensions are not scanned at all.
bool IsSource(const fs::path& file) {
    const std::string extension = file.extension().string();
    return extension == ".h" || extension == ".hpp" || extension == ".cpp" || extension == ".inl";
}

// Every source below `folder`, in a stable order.
std::vector<fs::path> SourcesBelow(const fs::path& folder) {
    std::vector<fs::path> files;
    // A folder that does not exist counts as one without sources, not as an error.
    if (!fs::is_directory(folder)) return files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file() && IsSource(entry.path())) files.push_back(entry.path());
    }
    // Directory iteration has no fixed order. Sorting keeps the messages, and the place named as
    // the first include of a layer, the same from run to run.
    std::sort(files.begin(), files.end());
    return files;
}

// "ar/ARSession.h" gives "ar". Without a slash the whole text comes back, so "Header.h" gives
// itself.
std::string FirstComponent(const std::string& path) { return path.substr(0, path.find('/')); }

// Only a whole folder name counts: "ar/detail/X.h" matches, "ar/details/X.h" does not.
bool HasDetailFolder(const std::string& path) {
    return path.starts_with("detail/") || path.find("/detail/") != std::string::npos;
}

std::string Joined(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items) text += (text.empty() ? "" : ", ") + item;
    return text;
}

// Where a layer's CMake dependencies are written.
std::string DepsOf(const std::string& layer) {
    if (layer == "app") return "target_link_libraries(vela_app ...) in src/app/CMakeLists.txt";
    return "the DEPS of vela_add_layer(" + layer + " ...) in CMakeLists.txt";
}

// Good for one Run, which moves the collected problems out. It keeps a reference to the graph, so
// the graph has to outlive it.
class Checker {
public:
    Checker(const fs::path& root, const LayerGraph& graph) : root(root), graph(graph) {
        // A layer's rank is its position in the list, lowest first; a layer may include only
        // layers of a smaller rank.
        for (std::size_t i = 0; i < graph.layers.size(); ++i) rank[graph.layers[i]] = i;
    }

    std::vector<std::string> Run() {
        for (const std::string& layer : graph.layers) CheckLayer(layer);
        for (const char* folder : {"tests", "bench", "fuzz"}) CheckOutsideSources(folder);
        CheckPeer();
        return std::move(problems);
    }

private:
    std::string Shown(const fs::path& file, int line) const {
        return fs::relative(file, root).generic_string() + ":" + std::to_string(line);
    }

    // Only the first folder of the path decides, so "vector" or "gtest/gtest.h" belongs to no
    // layer unless a layer bears that name.
    std::optional<std::string> LayerOf(const std::string& includePath) const {
        const std::string first = FirstComponent(includePath);
        if (rank.count(first)) return first;
        return std::nullopt;
    }

    // An include is tested for a relative path, a private header and a higher layer, in that
    // order, and the first breach ends its check. A reported include does not count as a use of
    // its layer. So if a layer links ar but includes only "ar/detail/X.h", it gets two messages:
    // one for the private header and one for the link without a use.
    void CheckLayer(const std::string& layer) {
        // The included layers, each with the first place that includes it.
        std::map<std::string, std::string> included;
        for (const fs::path& file : SourcesBelow(root / "src" / layer)) {
            for (const Include& include : ReadIncludes(file)) {
                const std::string where = Shown(file, include.line);
                // This has to come before the layer lookup: the first folder of "../ar/X.h" is
                // "..", which is no layer, so the include would otherwise pass unnoticed.
                if (include.path.find("..") != std::string::npos) {
                    problems.push_back(where + ": includes \"" + include.path +
                                       "\" by a relative path. Fix: name the header from the src/ root "
                                       "(\"layer/Header.h\").");
                    continue;
                }
                const std::optional<std::string> target = LayerOf(include.path);
                if (!target || *target == layer) continue;
                if (HasDetailFolder(include.path)) {
                    problems.push_back(where + ": includes \"" + include.path + "\", a private header of " + *target +
                                       " (detail/). Fix: use " + *target +
                                       "'s public headers; if they lack what you need, add it to a public header "
                                       "of " +
                                       *target + ".");
                    continue;
                }
                if (rank.at(*target) > rank.at(layer)) {
                    problems.push_back(where + ": includes \"" + include.path + "\", but " + *target +
                                       " is a higher layer than " + layer +
                                       " (layers, lowest first: " + Joined(graph.layers) + "). Fix: move what " +
                                       layer + " needs down into " + layer + " or a lower layer, or let " + *target +
                                       " hand it in (a callback, or an interface declared in " + layer + ").");
                    continue;
                }
                // emplace keeps the entry already there, so the place stored is the first in
                // sorted file order and later includes of the same layer do not replace it.
                included.emplace(*target, where);
            }
        }
        // A layer without an entry in the graph is treated as linking nothing, so each lower layer
        // it includes is then reported.
        const auto linked = graph.links.find(layer);
        const std::set<std::string> links = linked == graph.links.end() ? std::set<std::string>() : linked->second;
        for (const auto& [target, where] : included) {
            if (!links.count(target)) {
                problems.push_back(where + ": includes a header of " + target + ", but vela_" + layer +
                                   " does not link vela_" + target + ". Fix: add vela_" + target + " to " +
                                   DepsOf(layer) + ".");
            }
        }
        for (const std::string& target : links) {
            if (!included.count(target) && target != layer) {
                problems.push_back("vela_" + layer + " links vela_" + target + ", but no source of src/" + layer +
                                   " includes a header of " + target + ". Fix: remove vela_" + target + " from " +
                                   DepsOf(layer) + " (a layer links exactly the layers it includes).");
            }
        }
    }

    // Tests, benchmarks and fuzz targets use the public headers; the suite tests/NAME of a layer may
    // also reach that layer's private headers.
    void CheckOutsideSources(const std::string& folder) {
        for (const fs::path& file : SourcesBelow(root / folder)) {
            const fs::path relative = fs::relative(file, root / folder);
            // tests/ar/X.cpp belongs to the suite "ar" and may include "ar/detail/Y.h". For bench
            // and fuzz the suite is empty and matches no layer that has a name, so the exception
            // never applies there.
            const std::string suite = folder == "tests" ? FirstComponent(relative.generic_string()) : std::string();
            for (const Include& include : ReadIncludes(file)) {
                const std::optional<std::string> target = LayerOf(include.path);
                if (!target || !HasDetailFolder(include.path) || *target == suite) continue;
                problems.push_back(
                    Shown(file, include.line) + ": includes \"" + include.path + "\", a private header of " + *target +
                    " (detail/). Fix: test " + *target + " through its public headers" +
                    (folder == "tests" ? ", or move the test into tests/" + *target : std::string()) + ".");
            }
        }
    }

    void CheckPeer() {
        // Stricter than the other checks: any header of any layer is reported, public or private.
        for (const fs::path& file : SourcesBelow(root / "localcloud")) {
            for (const Include& include : ReadIncludes(file)) {
                const std::optional<std::string> target = LayerOf(include.path);
                if (!target) continue;
                problems.push_back(Shown(file, include.line) + ": includes \"" + include.path +
                                   "\", a header of the client. Fix: vela-localcloud shares no code with the "
                                   "client (a wire-format mistake must not hide by being made twice); write what "
                                   "it needs in localcloud/src.");
            }
        }
        for (const std::string& target : graph.peerLinks) {
            problems.push_back("vela_localcloud_lib links vela_" + target +
                               ". Fix: remove it from localcloud/CMakeLists.txt; vela-localcloud links none of the "
                               "client's layers.");
        }
    }

    fs::path root;
    const LayerGraph& graph;
    std::map<std::string, std::size_t> rank;
    std::vector<std::string> problems;
};

// The layer names among a ;-list of link items.
std::set<std::string> LinkedLayers(const std::string& items, const std::set<std::string>& known) {
    // "vela_ar" counts as "ar" if that is a known layer. Other libraries and unknown vela_ names
    // are dropped without a message, and repeated items collapse into one.
    std::set<std::string> layers;
    std::stringstream stream(items);
    std::string item;
    while (std::getline(stream, item, ';')) {
        if (item.starts_with("vela_") && known.count(item.substr(5))) layers.insert(item.substr(5));
    }
    return layers;
}

}  // namespace

// Expects lines such as "layer ar: vela_engine;vela_math", lowest layer first, and one "peer
// localcloud: ..." line. Lines without a colon or with another head are skipped. Only a file that
// cannot be opened throws.
LayerGraph ReadLayerGraph(const fs::path& file) {
    std::ifstream in(file);
    if (!in) throw std::runtime_error("cannot read the layer graph " + file.string() + " (written by CMake)");
    LayerGraph graph;
    std::vector<std::pair<std::string, std::string>> layerLines;
    std::string peerLine;
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        const std::string head = line.substr(0, colon);
        // Skips the colon and the blank after it. A line that ends at the colon has no items, and
        // the length test keeps substr from throwing for it.
        const std::string items = colon + 2 <= line.size() ? line.substr(colon + 2) : std::string();
        if (head.starts_with("layer ")) {
            layerLines.emplace_back(head.substr(6), items);
            graph.layers.push_back(head.substr(6));
        } else if (head == "peer localcloud") {
            peerLine = items;
        }
    }
    // The links are resolved only after the whole file is read, so an item may name a layer that
    // is listed further down.
    const std::set<std::string> known(graph.layers.begin(), graph.layers.end());
    for (const auto& [layer, items] : layerLines) graph.links[layer] = LinkedLayers(items, known);
    graph.peerLinks = LinkedLayers(peerLine, known);
    return graph;
}

std::vector<std::string> CheckLayers(const fs::path& root, const LayerGraph& graph) {
    return Checker(root, graph).Run();
}

}  // namespace Tessel::Testing
