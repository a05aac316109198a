// vela-localcloud's server: serves a world over HTTPS on loopback, one port for every host (the
// Host header picks the service), HTTP/2 or HTTP/1.1 as the client prefers, with its own certificate
// authority, request signature checks, fault injection and a request log. Used by the
// vela-localcloud executable and, in process, by tests.
//
// Lifecycle: construct (loads the world, prepares certificates; throws on a bad world), Start()
// (binds and serves on a background thread), Stop() (also run by the destructor). Port(), CaFile()
// and the accessors may be used from any thread once Start() has returned.
#pragma once

#include "world/AnnotationStore.h"
#include "net/CertificateAuthority.h"
#include "net/FaultInjector.h"
#include "world/HostTable.h"
#include "net/HttpWire.h"
#include "net/RequestLog.h"
#include "routes/Router.h"
#include "routes/Routes.h"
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
    size_t MaxThreads = 1024;          // connection workers, and as many request workers
    int KeepAliveTimeoutSeconds = 5;
    bool OfferHttp2 = true;  // false: HTTP/1.1 only
    // Test mode: localize frames from the world's alignment files instead of their pictures.
    bool LocalizeFromAlignments = false;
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
    AnnotationStore& Annotations() { return *annotations; }

    // The state folder used when none is given: a per-user folder under the temporary directory,
    // one per world folder.
    static std::filesystem::path DefaultStateDir(const std::filesystem::path& worldFolder);

private:
    WireAnswer Handle(const WireRequest& request);

    ServerOptions options;
    World world;
    HostTable hosts;
    std::filesystem::path stateDir;
    std::filesystem::path caFile;
    std::unique_ptr<AnnotationStore> annotations;
    std::unique_ptr<RequestLog> log;
    FaultInjector faults;
    LocalizationGate gate;
    std::unique_ptr<ServiceContext> context;
    Router router;
    Router adminRouter;
    std::unique_ptr<HttpsServer> server;
    int port = 0;
};

}  // namespace Tessel::Vela::LocalCloud
