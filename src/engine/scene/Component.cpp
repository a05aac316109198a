#include "engine/scene/Component.h"

#include "base/Log.h"
#include "engine/detail/EngineContext.h"

namespace Tessel::Engine {

using Detail::Context;

Component::Component() : owner(Detail::ConstructingOwner()) {
    VELA_ENGINE_REQUIRE(owner != nullptr,
                        "a Component was constructed directly; create components with "
                        "GameObject::AddComponent<T>(args...)");
    Detail::ConstructingOwner() = nullptr;  // a second, direct construction inside T() is caught too
}

Component::~Component() = default;

void Component::operator delete(void* memory, std::size_t size) { Detail::ComponentStore::Release(memory, size); }

Transform* Component::transform() const { return owner->transform(); }

const std::string& Component::name() const { return owner->name(); }

void Component::SetEnabled(bool value) {
    Detail::RequireMainThread("Component::SetEnabled");
    if (enabledFlag == value) {
        return;
    }
    enabledFlag = value;
    auto& context = Context();
    if (value) {
        context.EnableComponent(this);
    } else {
        context.DisableComponent(this);
    }
}

RoutineHandle Component::StartCoroutine(Routine routine) {
    Detail::RequireMainThread("Component::StartCoroutine");
    Routine::Handle frame = routine.Release();
    if (!frame) {
        return {};
    }
    if (!owner->activeInHierarchy() || destroyStarted || !alive()) {
        Log::Error("A routine could not be started on '{}': the object is inactive or being destroyed", owner->name());
        frame.destroy();
        return {};
    }
    auto task = std::make_shared<Detail::RoutineTask>();
    task->owner = this;
    task->top = frame;
    task->leaf = frame;
    frame.promise().task = task.get();
    Context().StartRoutine(task);
    return RoutineHandle(task);
}

void Component::StopCoroutine(const RoutineHandle& handle) {
    std::shared_ptr<Detail::RoutineTask> task = handle.task.lock();
    if (!task || task->owner != this) {
        return;
    }
    Context().StopRoutine(task);
    Context().ForgetRoutine(task);
}

void Component::StopAllCoroutines() { Context().StopRoutines(this); }

}  // namespace Tessel::Engine
