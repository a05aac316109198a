#include "net/ServerLoop.h"

#include "net/LoopConnection.h"

#include <unistd.h>

#include <exception>
#include <iostream>

namespace Tessel::Vela::LocalCloud {

ServerLoop::ServerLoop(SSL_CTX* context, const ConnectionServices& services, ElasticTaskQueue& workers)
    : context(context), services(services), workers(workers) {}

ServerLoop::~ServerLoop() { Stop(); }

void ServerLoop::Start() {
    thread = std::thread([this] {
        events.Run();
        // What is still open ends with the loop; answers still on the workers find no connection.
        for (auto& [id, connection] : connections) connection->Shut();
        connections.clear();
    });
}

void ServerLoop::Stop() {
    events.Stop();
    if (thread.joinable()) thread.join();
}

void ServerLoop::Adopt(int fd, std::uint64_t id) {
    events.Post([this, fd, id] {
        SSL* ssl = SSL_new(context);
        if (ssl == nullptr) {
            services.Table.Remove(id);
            ::close(fd);
            return;
        }
        auto connection = std::make_unique<LoopConnection>(*this, fd, ssl, id);
        LoopConnection& started = *connection;
        connections.emplace(id, std::move(connection));
        started.Start();
    });
}

void ServerLoop::RunOnWorker(std::uint64_t connection, WireRequest request,
                             std::shared_ptr<const std::atomic<bool>> skip, std::uint64_t tag) {
    workers.enqueue([this, connection, tag, skip = std::move(skip), request = std::move(request)] {
        std::optional<WireAnswer> answer;
        if (!skip || !skip->load()) {
            try {
                answer = services.Handler(request);
            } catch (const std::exception& error) {
                std::cerr << "vela-localcloud: a request failed: " << error.what() << std::endl;
            }
        }
        events.Post([this, connection, tag, answer = std::move(answer)]() mutable {
            auto found = connections.find(connection);
            if (found != connections.end()) found->second->Answered(tag, std::move(answer));
        });
    });
}

void ServerLoop::Ended(std::uint64_t connection) {
    // Freed once the loop is done with the events at hand, which may include the connection's own.
    events.Later([this, connection] { connections.erase(connection); });
}

}  // namespace Tessel::Vela::LocalCloud
