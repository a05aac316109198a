// BlockInfo: the record of one map block — its id (the block's GUID as lower-case hyphenated text),
// an optional display name and its timestamp text. A plain value; no thread affinity.
#pragma once

#include "primitives/Optional.h"

#include <string>

namespace Tessel::MapScene {

struct BlockInfo {
    std::string ID;
    Optional<std::string> Name;
    std::string Timestamp;

    friend bool operator==(const BlockInfo&, const BlockInfo&) = default;
};

}  // namespace Tessel::MapScene
