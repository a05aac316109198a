// AndroidPermissions: the Android run-time permissions (android.permission.ACCESS_FINE_LOCATION, ...).
// There is no Android system here, so what the app holds and how the user answers a request are what
// a test or a posing run sets: Grant marks a permission as held; Request queues the question, and
// Answer replies to the oldest pending one (granted, denied, or denied for good). Reset() forgets
// everything. Requests are answered on the main thread, as the platform's are.
// Thread affinity: main thread.
#pragma once

#include <functional>
#include <string>

namespace Tessel::Engine {

enum class PermissionAnswer { Granted, Denied, DeniedAndDontAskAgain };

class AndroidPermissions {
public:
    static constexpr const char* FineLocation = "android.permission.ACCESS_FINE_LOCATION";

    static bool HasUserAuthorizedPermission(const std::string& permission);
    // Asks the user; `answered` runs once with the reply.
    static void RequestUserPermission(const std::string& permission, std::function<void(PermissionAnswer)> answered);

    // --- platform / test side ---
    static void Grant(const std::string& permission);
    // Replies to the oldest pending request; false when none is pending. A granted reply also marks
    // the permission as held.
    static bool Answer(PermissionAnswer answer);
    static int pendingRequests();
    static void Reset();
};

}  // namespace Tessel::Engine
