// BlockInstance: one map block a localization answer located the device in — its identifier, name and
// pose (the 16 elements of the tracker's 4x4 pose matrix in its storage order). A plain record of a
// result record; the owner of the record owns it. No thread affinity.
#pragma once

#include <array>
#include <string>

namespace Tessel::Vela::Validation::Data {

struct BlockInstance {
    std::string blockId;
    std::string name;
    std::array<float, 16> pose{};

    // "Name: <name>" NL "ID: <blockId>".
    std::string ToString() const;

    template <class Self, class Visitor> static void VisitFields(Self& self, Visitor& visit) {
        visit("blockId", self.blockId);
        visit("name", self.name);
        visit("pose", self.pose);
    }

    bool operator==(const BlockInstance&) const = default;
};

}  // namespace Tessel::Vela::Validation::Data
