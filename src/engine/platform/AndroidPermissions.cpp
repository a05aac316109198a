#include "engine/platform/AndroidPermissions.h"

#include <deque>
#include <set>
#include <utility>

namespace Tessel::Engine {
namespace {

struct Pending {
    std::string permission;
    std::function<void(PermissionAnswer)> answered;
};

struct State {
    std::set<std::string> held;
    std::deque<Pending> pending;
};

State& Current() {
    static State state;
    return state;
}

}  // namespace

bool AndroidPermissions::HasUserAuthorizedPermission(const std::string& permission) {
    return Current().held.contains(permission);
}

void AndroidPermissions::RequestUserPermission(const std::string& permission,
                                               std::function<void(PermissionAnswer)> answered) {
    Current().pending.push_back({permission, std::move(answered)});
}

void AndroidPermissions::Grant(const std::string& permission) { Current().held.insert(permission); }

bool AndroidPermissions::Answer(PermissionAnswer answer) {
    auto& pending = Current().pending;
    if (pending.empty()) return false;
    Pending request = std::move(pending.front());
    pending.pop_front();
    if (answer == PermissionAnswer::Granted) Grant(request.permission);
    if (request.answered) request.answered(answer);
    return true;
}

int AndroidPermissions::pendingRequests() { return static_cast<int>(Current().pending.size()); }

void AndroidPermissions::Reset() { Current() = State{}; }

}  // namespace Tessel::Engine
