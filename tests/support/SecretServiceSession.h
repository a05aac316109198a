// A private Secret Service for a test: a D-Bus session bus of its own (no service activation, so
// nothing else starts on it) with gnome-keyring serving the secrets component, its keyrings in a
// fresh temporary home. While the object lives, DBUS_SESSION_BUS_ADDRESS of this process (and so of
// the programs it starts) points at that bus; the destructor stops both daemons (by their pids) and
// puts the variable back.
//
//   SecretServiceSession keyring;          // throws std::runtime_error when a daemon does not start
//   ... ProtectedStore::Set("Password", ...) now reaches gnome-keyring ...
//
// SecretServiceSession(false) is the opposite: a session bus on which nobody serves secrets, so that
// a test sees the app where no Secret Service answers (without touching the machine's own bus).
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

namespace Tessel::Testing {

class SecretServiceSession {
public:
    explicit SecretServiceSession(bool withKeyring = true);
    ~SecretServiceSession();
    SecretServiceSession(const SecretServiceSession&) = delete;
    SecretServiceSession& operator=(const SecretServiceSession&) = delete;

    const std::string& busAddress() const { return address; }
    // The keyring files (to check that no clear text lands there either).
    std::filesystem::path keyringFolder() const { return folder / "home/.local/share/keyrings"; }

private:
    void StartBus();
    void StartKeyring();

    std::filesystem::path folder;
    std::string address;
    pid_t busPid = -1;
    pid_t keyringPid = -1;
    std::optional<std::string> previousAddress;
};

}  // namespace Tessel::Testing
