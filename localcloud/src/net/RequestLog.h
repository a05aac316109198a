// The request log of vela-localcloud, which tests read to check what a client put on the wire: per
// request the method, host, path, query entries in order, header names, form part names in order
// with the text fields' values, file part sizes, the answer's status and the faults that fired.
// Values of secret entries (password, token, apiSecret, signature, the Authorization header) are replaced by
// "[redacted]" before anything is stored, so no secret reaches memory dumps or the log file.
//
// Kept in memory (GET /__admin/requests) and, when a file is given, appended to it as JSON lines.
// Thread-safe.
#pragma once

#include "routes/Exchange.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

namespace Tessel::Vela::LocalCloud {

class RequestLog {
public:
    explicit RequestLog(std::filesystem::path file = {});

    // Records one finished request; returns its sequence number (from 1). `localizer`, when not empty,
    // names the localizer that answered a localization request.
    int64_t Record(const Exchange& exchange, int status, const std::vector<std::string>& faults,
                   const std::string& localizer = {});

    // Entries with a sequence number greater than `after`, oldest first.
    nlohmann::ordered_json Entries(int64_t after = 0) const;
    void Clear();

    static bool IsSecretName(const std::string& name);
    static constexpr const char* Redacted = "[redacted]";

private:
    mutable std::mutex lock;
    std::vector<nlohmann::ordered_json> entries;
    int64_t nextSequence = 1;
    std::ofstream file;
};

}  // namespace Tessel::Vela::LocalCloud
