// The request log of vela-localcloud, which tests read to check what a client put on the wire: per
// request the method, host, path, query entries in order, header names, form part names in order
// with the text fields' values, file part sizes, the answer's status and the faults that fired.
// Values of secret entries (password, token, apiSecret, signature, the Authorization header) are replaced by
// "[redacted]" before anything is stored, so no secret reaches memory dumps or the log file.
//
// Bounded, so that a long load run keeps the server's memory flat: memory keeps the newest
// `MaxEntries` entries (GET /__admin/requests), each stored as its JSON text in a ring whose slots
// are reused; names and values longer than `MaxTextBytes` and lists longer than `MaxListItems` are
// cut (the entry then says "truncated": true). When a file is given, entries are appended to it as
// JSON lines, outside the lock: of threads logging at once one writes the lines of all in one write,
// so lines of requests answered at once may stand in either order and may land just after their
// answers (a request logged alone is in the file before its answer goes); past `MaxFileBytes` the
// file is renamed to "<file>.1" (replacing the previous one) and a new file begun. A thread that
// answers requests in rounds (an event loop) holds its entries between BeginBatch and EndBatch; they
// are stored and written at the batch's end, in one write, before the round's answers go.
// Thread-safe.
#pragma once

#include "routes/Exchange.h"

#include <pthread.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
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

    // Between these on one thread, that thread's entries wait and are stored and written together
    // at EndBatch. Batches of one thread do not nest.
    void BeginBatch();
    void EndBatch();

    // Entries still held with a sequence number greater than `after`, oldest first.
    nlohmann::ordered_json Entries(int64_t after = 0) const;
    void Clear();

    static bool IsSecretName(const std::string& name);
    static constexpr const char* Redacted = "[redacted]";

private:
    // A mutex that spins a little before it sleeps: the log's lock is held for a copy of one line,
    // and under load a thread put to sleep and woken for that costs more than the whole entry.
    class SpinningMutex {
    public:
        SpinningMutex();
        ~SpinningMutex();
        SpinningMutex(const SpinningMutex&) = delete;
        SpinningMutex& operator=(const SpinningMutex&) = delete;
        void lock();
        void unlock();

    private:
        pthread_mutex_t mutex;
    };
    // The open file; shared so that lines waiting while the file is renamed aside still have its descriptor.
    struct File {
        explicit File(const std::filesystem::path& path);
        ~File();
        int Fd = -1;
    };
    struct Slot {
        int64_t Sequence = 0;
        std::string Text;  // JSON text; its buffer is reused by the entry that replaces it
    };
    // One entry of `lines` given to Store: its number and the length of its line without the newline.
    struct Stored {
        int64_t Sequence;
        std::size_t Bytes;
    };
    // The entries a thread holds between BeginBatch and EndBatch.
    struct Batch {
        std::uint64_t Log = 0;  // the `id` of the log whose batch is open on this thread, 0: none
        std::string Lines;
        std::vector<Stored> Entries;
    };
    static thread_local Batch threadBatch;
    // Keeps the entries whose lines (each ending in a newline) follow each other in `lines`, and
    // writes them to the file.
    void Store(std::string_view lines, const Stored* entries, std::size_t count);
    // The file the next `bytes` go to, renamed aside first when they would pass the limit. Under the lock.
    File* FileFor(std::size_t bytes);
    // Writes the waiting lines until none wait; run by the one thread that set `writing`.
    void WriteWaiting();

    // Numbers the logs of the process from 1, so that a batch left open by a log that is gone is
    // never taken for a new one's.
    const std::uint64_t id;
    RequestLogLimits limits;
    std::filesystem::path path;
    mutable SpinningMutex lock;
    std::vector<Slot> ring;  // the entries held, `held` of them ending before `next`
    std::size_t next = 0;
    std::size_t held = 0;
    std::atomic<int64_t> nextSequence{1};
    std::shared_ptr<File> file;
    std::uint64_t fileBytes = 0;
    std::string waiting;  // lines not yet written, all for `waitingFile`
    std::shared_ptr<File> waitingFile;
    bool writing = false;  // a thread is writing them
    std::string batch;     // the lines being written, only by the writing thread
    std::shared_ptr<File> batchFile;
};

}  // namespace Tessel::Vela::LocalCloud
