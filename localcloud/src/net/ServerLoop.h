// One of the server's event-loop threads and the connections it owns. The accepting thread hands
// it connections; its connections hand requests that are not answered at once to the workers,
// whose answers come back to this loop (a connection that has ended by then drops them).
#pragma once

#include "net/ElasticTaskQueue.h"
#include "net/EventLoop.h"
#include "net/HttpConnections.h"

#include <openssl/ssl.h>

#include <cstdint>
#include <memory>
#include <thread>
#include <unordered_map>

namespace Tessel::Vela::LocalCloud {

class LoopConnection;

class ServerLoop {
public:
    ServerLoop(SSL_CTX* context, const ConnectionServices& services, ElasticTaskQueue& workers);
    ~ServerLoop();
    ServerLoop(const ServerLoop&) = delete;
    ServerLoop& operator=(const ServerLoop&) = delete;

    void Start();
    // Ends every connection of the loop and joins its thread. Idempotent.
    void Stop();

    // Any thread: serve connection `id` (in the table already) on socket `fd`.
    void Adopt(int fd, std::uint64_t id);

    // Loop thread: for the loop's connections.
    EventLoop& Events() { return events; }
    const ConnectionServices& Services() const { return services; }
    void RunOnWorker(std::uint64_t connection, WireRequest request, std::shared_ptr<const std::atomic<bool>> skip,
                     std::uint64_t tag);
    void Ended(std::uint64_t connection);

private:
    SSL_CTX* context;
    ConnectionServices services;
    ElasticTaskQueue& workers;
    EventLoop events;
    std::thread thread;
    std::unordered_map<std::uint64_t, std::unique_ptr<LoopConnection>> connections;
};

}  // namespace Tessel::Vela::LocalCloud
