#include "engine/scene/GameObject.h"

#include <algorithm>

namespace Tessel::Engine {

const std::vector<GameObject::Owned>& GameObject::Siblings::items() const {
    if (holes != 0) {
        Compact();
    }
    return list;
}

void GameObject::Siblings::Append(Owned object) {
    // Holes move nothing, so the slots stay true without closing them first.
    object->siblingSlot = static_cast<std::uint32_t>(list.size());
    list.push_back(std::move(object));
}

GameObject::Owned GameObject::Siblings::Remove(GameObject* object) {
    const std::size_t slot = object->siblingSlot;
    VELA_ENGINE_REQUIRE(slot < list.size() && list[slot].get() == object,
                        "an object was removed from a sibling list it is not in");
    ++holes;
    return std::move(list[slot]);
}

std::size_t GameObject::Siblings::IndexOf(const GameObject* object) const {
    if (holes != 0) {
        Compact();
    }
    return object->siblingSlot;
}

void GameObject::Siblings::Move(std::size_t from, std::size_t to) {
    if (holes != 0) {
        Compact();
    }
    auto begin = list.begin();
    if (from < to) {
        std::rotate(begin + static_cast<std::ptrdiff_t>(from), begin + static_cast<std::ptrdiff_t>(from) + 1,
                    begin + static_cast<std::ptrdiff_t>(to) + 1);
    } else if (to < from) {
        std::rotate(begin + static_cast<std::ptrdiff_t>(to), begin + static_cast<std::ptrdiff_t>(from),
                    begin + static_cast<std::ptrdiff_t>(from) + 1);
    }
    for (std::size_t i = std::min(from, to); i <= std::max(from, to) && i < list.size(); ++i) {
        list[i]->siblingSlot = static_cast<std::uint32_t>(i);
    }
}

void GameObject::Siblings::Clear() {
    list.clear();
    holes = 0;
}

void GameObject::Siblings::Compact() const {
    std::size_t write = 0;
    for (std::size_t read = 0; read < list.size(); ++read) {
        if (!list[read]) {
            continue;
        }
        list[read]->siblingSlot = static_cast<std::uint32_t>(write);
        if (read != write) {
            list[write] = std::move(list[read]);
        }
        ++write;
    }
    list.resize(write);
    holes = 0;
}

}  // namespace Tessel::Engine
