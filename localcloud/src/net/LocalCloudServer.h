// vela-localcloud's server: serves a world over HTTPS on loopback, one port for every host (the
// Host header picks the service), HTTP/2 or HTTP/1.1 as the client prefers, with its own certificate
// authority, request signature checks, fault injection and a request log. Used by the
// vela-localcloud executable and, in process, by tests.
//
// Lifecycle: construct (loads the world, prepares certificates; throws on a bad world), Start()
// (binds and serves on a background thread), Stop() (also run by the destructor). Port(), CaFile()
// and the accessors may be used from any thread once Start() has returned.
#pragma once

#include "net/AdminAccess.h"
#include "net/CertificateAuthority.h"
#include "net/ConnectionTable.h"
#include "net/FaultInjector.h"
#include "net/HttpConnections.h"
#include "net/HttpWire.h"
#include "net/RequestLog.h"
#include "routes/Router.h"
#include "routes/Routes.h"
#include "world/AnnotationStore.h"
#include "world/HostTable.h"
#include "world/World.h"

#include <filesystem>
#include <memory>
#include <string>

namespace Tessel::Vela::LocalCloud {

class HttpsServer;

struct ServerOptions {
    std::filesystem::path WorldFolder;
    std::filesystem::path StateDir;  // empty: DefaultStateDir(WorldFolder)
    int Port = 0;                    // 0: a free port
    std::string BindAddress = "127.0.0.1";
    std::filesystem::path FaultsFile;  // optional rules added to the world's
    bool WriteBack = false;            // write annotation changes back to the world folder
    // Connections in all and per client address (as many workers answer the requests that are not
    // answered on the event loops), and the reserve kept for new clients.
    ConnectionPolicy Connections;
    size_t Loops = 0;  // event-loop threads; 0: two (one on a single core)
    // Time limits (keep-alive, whole request, TLS handshake) and per-connection bounds.
    ConnectionLimits Limits;
    size_t MaxUploadBytes = 512u << 20;  // unfinished request bodies of all connections
    bool OfferHttp2 = true;              // false: HTTP/1.1 only
    // Test mode: localize frames from the world's alignment files instead of their pictures.
    bool LocalizeFromAlignments = false;
    RequestLogLimits LogLimits;
};

class LocalCloudServer {
public:
    explicit LocalCloudServer(ServerOptions options);
    ~LocalCloudServer();
    LocalCloudServer(const LocalCloudServer&) = delete;
    LocalCloudServer& operator=(const LocalCloudServer&) = delete;

    // Binds and starts serving; throws std::runtime_error when the port cannot be bound.
    void Start();
    // Stops accepting, closes the listening socket and joins the workers. Idempotent.
    void Stop();

    int Port() const { return port; }
    const std::filesystem::path& CaFile() const { return caFile; }
    const std::filesystem::path& StateDir() const { return stateDir; }
    const World& TheWorld() const { return world; }
    FaultInjector& Faults() { return faults; }
    RequestLog& Log() { return *log; }
    // The token the admin interface asks for (also in the state folder's admin-token).
    const std::string& AdminToken() const { return admin->Token(); }
    AnnotationStore& Annotations() { return *annotations; }

    // The state folder used when none is given: a per-user folder under the temporary directory,
    // one per world folder.
    static std::filesystem::path DefaultStateDir(const std::filesystem::path& worldFolder);

    // Answers one request the way the server's connections have it answered (routes, faults, admin,
    // request log); needs no Start(). Thread-safe.
    WireAnswer Answer(const WireRequest& request);

private:
    bool AnswersAtOnce(const WireRequest& request) const;

    ServerOptions options;
    World world;
    HostTable hosts;
    std::filesystem::path stateDir;
    std::filesystem::path caFile;
    std::unique_ptr<AnnotationStore> annotations;
    std::unique_ptr<RequestLog> log;
    std::unique_ptr<AdminAccess> admin;
    FaultInjector faults;
    LocalizationGate gate;
    std::unique_ptr<ServiceContext> context;
    Router router;
    Router adminRouter;
    std::unique_ptr<HttpsServer> server;
    int port = 0;
};

}  // namespace Tessel::Vela::LocalCloud
