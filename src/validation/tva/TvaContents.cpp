/*
 * Finds the record type by dynamic_cast and counts what that version can hold. The annotation
 * total comes from the interface, so it is filled before the type is known, and counts a version
 * lacks stay 0.
 */
#include "validation/tva/TvaContents.h"

#include "validation/tva/TvaV0_3.h"
#include "validation/tva/TvaV0_4.h"
#include "validation/tva/TvaV0_5.h"

#include <set>
#include <variant>

namespace Tessel::Vela::Tva {

TvaContents CountContents(const ITva& tva) {
    TvaContents counts;
    counts.annotations = tva.GetAnnotations().size();
    if (const auto* v03 = dynamic_cast<const v0_3::Tva*>(&tva)) {
        counts.blocks = v03->blocks.size();
        counts.nodes = v03->annotations.size();
    } else if (const auto* v04 = dynamic_cast<const v0_4::Tva*>(&tva)) {
        // A set, so three annotations on maps A, A and B count as two blocks.
        std::set<Guid> maps;
        for (const auto& annotation : v04->annotations) {
            if (const auto* map = std::get_if<v0_4::MapParent>(&annotation.parent)) maps.insert(map->id);
        }
        counts.blocks = maps.size();
        counts.nodes = v04->annotations.size();
    } else if (const auto* v05 = dynamic_cast<const v0_5::Tva*>(&tva)) {
        counts.blocks = v05->blocks.size();
        for (const auto& entry : v05->annotations) {
            if (std::holds_alternative<v0_5::Node>(entry)) ++counts.nodes;
            if (const auto* relationship = std::get_if<v0_5::Relationship>(&entry)) {
                ++counts.relationships;
                // The text compared includes its JSON quotes. A relationship without a category
                // falls back to empty text and is not a route.
                if (relationship->GetPropertyString("category").ValueOrDefault("") == "\"route\"") ++counts.routes;
            }
        }
    }
    return counts;
}

}  // namespace Tessel::Vela::Tva
