// The texts a `--dump-ui` document shows, one per line in document order: what a user reads on the
// screen, for tests that check a message appeared without caring where.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace Tessel::Testing {

inline std::string UiDumpTexts(const nlohmann::json& node) {
    std::string texts;
    if (node.is_object()) {
        for (const auto& [key, value] : node.items()) {
            if (key == "text" && value.is_string()) texts += value.get<std::string>() + "\n";
            texts += UiDumpTexts(value);
        }
    } else if (node.is_array()) {
        for (const auto& item : node) texts += UiDumpTexts(item);
    }
    return texts;
}

}  // namespace Tessel::Testing
