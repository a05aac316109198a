// Shared set-up of the service client's integration tests: vela-localcloud serving a copy of the
// sample world in which the demo account's password is one the tests know, the network settings
// that point the client at it (its CA file, every host:443 connected to its port), the request log
// it writes, and a pump that completes exchanges through the Invoker with a time limit.
#pragma once

#include "base/Log.h"
#include "service/account/AccessInfo.h"
#include "service/blocks/BlocksPanoramaHDTable.h"
#include "service/Network/CompleteExchanges.h"
#include "service/NetworkSettings.h"
#include "service/versions/StudioVersionTable.h"
#include "service/versions/VelaPortal.h"
#include "support/LocalCloudProcess.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace Tessel::Vela::Service::Testing {

inline constexpr const char* DemoUser = "demo";
inline constexpr const char* DemoPassword = "vela-demo";
inline constexpr const char* DemoApiKey = "demo-key-7f3a9c0e";
inline constexpr const char* DemoApiSecret = "demo-secret-2b8e41d6a0f3";
inline constexpr const char* DemoToken = "demo-token-5c1f0e97a2d4";
inline constexpr const char* LobbyAppId = "3f6c2a10-8b1e-4c5d-9a7f-1e2d3c4b5a60";
inline constexpr const char* LegacyAppId = "c41e9b03-7d2a-4e58-a9f6-0b3c5d7e9f14";
inline constexpr const char* BlocksAppId = "b7d40c2e-5a61-4f83-9e12-6c0a8d3f4b21";

// One running server and the settings that point the client at it.
class CloudServer {
public:
    explicit CloudServer(std::vector<std::string> extraArguments = {});
    ~CloudServer();
    Vela::Testing::LocalCloudProcess& process() { return *cloud; }
    NetworkSettings Settings() const;
    // Every exchange the server has seen, in order (its request log).
    std::vector<nlohmann::json> Requests() const;
    std::size_t RequestCount() const { return Requests().size(); }
    // Replaces the server's fault rules (a rule, a list or {"faults": [...]}) through its admin
    // interface; an empty list removes them all. Fails the test when the server refuses.
    void SetFaults(const nlohmann::json& rules);
    void ClearFaults() { SetFaults(nlohmann::json::array()); }

private:
    std::unique_ptr<Vela::Testing::LocalCloudProcess> cloud;
};

// Completes exchanges until `done` reads true or `limit` passes; false on time-out.
template <class Predicate> bool Pump(Predicate done, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    return Network::CompleteExchangesUntil(done, limit);
}

// Resets the process-wide tables so that each test starts like a fresh process.
inline void ResetProcessState() {
    VelaPortal::Clear();
    StudioVersionTable::Instance().Reset();
    BlocksPanoramaHDTable::Instance().Reset();
}

// The suite's server is started once and shared by its tests; each test starts with fresh tables,
// quiet logs and a log capture.
class CloudTest : public ::testing::Test {
public:
    static void SetUpTestSuite();
    static void TearDownTestSuite();

protected:
    void SetUp() override;
    void TearDown() override;

    static CloudServer& Server() { return *server; }
    // The settings that point the client at the suite's server; every client of a test takes them.
    static NetworkSettings ServerSettings() { return server->Settings(); }
    AccessInfo DemoAccess() const;
    // Requests logged since the test started.
    std::vector<nlohmann::json> NewRequests() const;
    // Requests logged since the test started whose path begins with `prefix`.
    std::vector<nlohmann::json> NewRequests(const std::string& prefix) const;
    // The fixture removes the rules again after the test.
    void SetFaults(const nlohmann::json& rules) {
        faultsSet = true;
        server->SetFaults(rules);
    }

    std::unique_ptr<Engine::LogCapture> log;

private:
    static std::unique_ptr<CloudServer> server;
    std::size_t requestsBefore = 0;
    bool faultsSet = false;
};

}  // namespace Tessel::Vela::Service::Testing
