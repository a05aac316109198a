// The request log of vela-localcloud, which tests read to check what a client put on the wire: per
// request the method, host, path, query entries in order, header names, form part names in order
// with the text fields' values, file part sizes, the answer's status and the faults that fired.
// Values of secret entries (password, token, apiSecret, signature, the Authorization header) are replaced by
// "[redacted]" before anything is stored, so no secret reaches memory dumps or the log file.
//
// Bounded, so that a long load run keeps the server's memory flat: memory keeps the newest
// `MaxEntries` entries (GET /__admin/requests), each stored as its JSON text; names and values
// longer than `MaxTextBytes` and lists longer than `MaxListItems` are cut (the entry then says
// "truncated": true). When a file is given, entries are appended to it as JSON lines, outside the
// lock: of threads logging at once one writes the lines of all in one write, so lines of requests
// answered at once may stand in either order and may land just after their answers (a request
// logged alone is in the file before its answer goes);
// past `MaxFileBytes` it is renamed to "<file>.1" (replacing the previous one) and a new file begun.
// Thread-safe.
#pragma once

#include "routes/Exchange.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace Tessel::Vela::LocalCloud {

struct RequestLogLimits {
    std::size_t MaxEntries = 4096;
    std::uint64_t MaxFileBytes = 64u << 20;
    std::size_t MaxTextBytes = 1024;
    std::size_t MaxListItems = 256;
};

class RequestLog {
public:
    explicit RequestLog(std::filesystem::path file = {}, RequestLogLimits limits = {});
    RequestLog(const RequestLog&) = delete;
    RequestLog& operator=(const RequestLog&) = delete;

    // Records one finished request; returns its sequence number (from 1). `localizer`, when not empty,
    // names the localizer that answered a localization request.
    int64_t Record(const Exchange& exchange, int status, const std::vector<std::string>& faults,
                   const std::string& localizer = {});

    // Entries still held with a sequence number greater than `after`, oldest first.
    nlohmann::ordered_json Entries(int64_t after = 0) const;
    void Clear();

    static bool IsSecretName(const std::string& name);
    static constexpr const char* Redacted = "[redacted]";

private:
    // The open file; shared so that a line written while the file is renamed aside still has its descriptor.
    struct File {
        explicit File(const std::filesystem::path& path);
        ~File();
        int Fd = -1;
    };
    // The file the next `bytes` go to, renamed aside first when they would pass the limit. Under the lock.
    std::shared_ptr<File> FileFor(std::size_t bytes);
    // Appends the line; of threads logging at once one writes the lines of all.
    void Write(std::shared_ptr<File> target, std::shared_ptr<const std::string> line);

    RequestLogLimits limits;
    std::filesystem::path path;
    mutable std::mutex lock;
    std::deque<std::pair<int64_t, std::shared_ptr<const std::string>>> entries;  // sequence number, JSON text
    std::atomic<int64_t> nextSequence{1};
    std::shared_ptr<File> file;
    std::uint64_t fileBytes = 0;
    std::mutex writeLock;
    std::vector<std::pair<std::shared_ptr<File>, std::shared_ptr<const std::string>>> unwritten;  // lines waiting
    bool writing = false;  // a thread is writing them
};

}  // namespace Tessel::Vela::LocalCloud
