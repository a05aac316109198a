#include "ar/synth/WorldFiles.h"

#include "base/AtomicFile.h"

#include <stdexcept>

namespace Tessel::AR::Synth {

simdjson::dom::element ParseWorldFile(simdjson::dom::parser& parser, const std::filesystem::path& path) {
    std::string reason;
    const std::optional<std::string> text = Engine::ReadFile(path, &reason);
    if (!text) throw std::runtime_error(path.string() + ": " + reason);
    simdjson::dom::element root;
    if (const auto error = parser.parse(*text).get(root); error != simdjson::SUCCESS)
        throw std::runtime_error(path.string() + ": not JSON: " + simdjson::error_message(error));
    // The element refers to the parser's own buffers, not to the text, which may therefore go away
    // on return.
    return root;
}

std::string StringMember(simdjson::dom::element value, std::string_view key) {
    std::string_view text;
    if (!value.is_object() || value[key].get_string().get(text) != simdjson::SUCCESS) return {};
    return std::string(text);
}

std::optional<simdjson::dom::element> FindListedBlock(simdjson::dom::element storages, const std::string& blockId) {
    simdjson::dom::array list;
    if (storages.get_array().get(list) != simdjson::SUCCESS) return std::nullopt;
    for (const simdjson::dom::element storage : list) {
        simdjson::dom::array blocks;
        // A malformed storage entry is skipped, so blocks listed by later ones are still found.
        if (!storage.is_object() || storage["blocks"].get_array().get(blocks) != simdjson::SUCCESS) continue;
        for (const simdjson::dom::element block : blocks) {
            // The first match wins. Pass a non-empty blockId: a block without a uuid reads as an
            // empty string and would match an empty one.
            if (StringMember(block, "uuid") == blockId) return block;
        }
    }
    return std::nullopt;
}

}  // namespace Tessel::AR::Synth
