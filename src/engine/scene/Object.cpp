#include "engine/scene/Object.h"

#include "engine/scene/Event.h"

#include <atomic>

namespace Tessel::Engine {

namespace {
std::atomic<InstanceId> nextInstanceId{1};
std::atomic<std::uint64_t> nextEventHandleId{1};
}  // namespace

Object::Object() : life(new Lifetime(nextInstanceId.fetch_add(1))) {}

Object::Object(WithPartner) : life(new Lifetime(nextInstanceId.fetch_add(2))) {}

Object::Object(const Object& owner, WithPartner) : life(owner.life.Partner()) {}

std::uint64_t Detail::NextEventHandleId() { return nextEventHandleId.fetch_add(1); }

}  // namespace Tessel::Engine
