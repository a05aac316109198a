// ProtectedStore: the platform's protected credential storage — on the desktop the Secret Service
// (gnome-keyring, KWallet) through libsecret. Values are kept per key and per installation (the
// persistent data folder), never in a file of the app. Where no Secret Service answers, nothing is
// kept at all: Set reports false and a warning is logged once per process; nothing falls back to
// clear text.
//
// Calls are synchronous D-Bus exchanges (quick on a local session bus). Values are never logged.
// Thread affinity: main thread only.
#pragma once

#include <optional>
#include <string>

namespace Tessel::Engine {

class ProtectedStore {
public:
    // The stored value, or none (nothing stored, or no Secret Service).
    static std::optional<std::string> Get(const std::string& key);
    // Stores the value; false when no Secret Service took it.
    static bool Set(const std::string& key, const std::string& value);
    // Removes the value (nothing when none is stored).
    static void Delete(const std::string& key);
    // True when a Secret Service answered the last call.
    static bool available();
};

}  // namespace Tessel::Engine
