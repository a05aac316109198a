#include "LocalCloudServer.h"

#include "AtomicFile.h"
#include "ElasticTaskQueue.h"
#include "Replies.h"
#include "ReplyEncoding.h"
#include "Routes.h"
#include "Signature.h"

#include <httplib.h>
#include <openssl/ssl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <iostream>

namespace Tessel::Vela::LocalCloud {

namespace {

// Brings a Host header to the form used for classifying: "Maps.Example.:8443" loses its port, is
// lowered and loses the final dot, giving "maps.example". The port must go first, or the dot would
// not be last. A bracketed IPv6 address keeps its port, because its own colons would mislead the
// search.
std::string NormalizeHost(std::string host) {
    if (!host.empty() && host.front() != '[') {
        auto colon = host.rfind(':');
        if (colon != std::string::npos) host.resize(colon);
    }
    std::transform(host.begin(), host.end(), host.begin(), [](unsigned char c) { return std::tolower(c); });
    if (!host.empty() && host.back() == '.') host.pop_back();
    return host;
}

// Body that is served in pieces by a content provider (truncation and drip faults).
struct Piecewise {
    std::string Body;
    size_t Stop;          // bytes to send before closing (Body.size() for a whole body)
    size_t PieceBytes;
    int64_t PauseMs;
};

void ServePiecewise(httplib::Response& response, const std::string& contentType, Piecewise plan) {
    auto shared = std::make_shared<Piecewise>(std::move(plan));
    response.set_content_provider(
        shared->Body.size(), contentType, [shared](size_t offset, size_t, httplib::DataSink& sink) {
            if (offset >= shared->Stop) return false;  // closes the connection mid-body
            size_t count = std::min(shared->PieceBytes, shared->Stop - offset);
            if (offset > 0 && shared->PauseMs > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(shared->PauseMs));
            if (!sink.write(shared->Body.data() + offset, count)) return false;
            return offset + count < shared->Stop || shared->Stop == shared->Body.size();
        });
}

}  // namespace

std::filesystem::path LocalCloudServer::DefaultStateDir(const std::filesystem::path& worldFolder) {
    std::error_code ignored;
    // Resolves links and dots, so different spellings of one world folder lead to the same state
    // folder.
    auto canonical = std::filesystem::weakly_canonical(worldFolder, ignored);
    auto base = std::filesystem::temp_directory_path() / ("vela-localcloud-" + std::to_string(getuid()));
    std::filesystem::create_directories(base);
    // The folder will hold private keys: it must be ours and closed to others.
    struct stat info {};
    // lstat does not follow links: a symbolic link under this predictable name in the shared
    // temporary directory is refused, even when it points to a folder of this user.
    if (::lstat(base.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid())
        throw std::runtime_error("state folder " + base.string() + " is not a folder of this user; give --state-dir");
    std::filesystem::permissions(base, std::filesystem::perms::owner_all, ignored);
    // The first 16 hex digits, 64 bits of the hash, keep the name short and still separate the
    // worlds.
    return base / Sha256Hex(canonical.string()).substr(0, 16);
}

LocalCloudServer::LocalCloudServer(ServerOptions givenOptions)
    : options(std::move(givenOptions)), world(World::Load(options.WorldFolder)), hosts(world.Hosts) {
    // A client that drops a connection must not kill the server with SIGPIPE.
    signal(SIGPIPE, SIG_IGN);
    stateDir = options.StateDir.empty() ? DefaultStateDir(options.WorldFolder) : options.StateDir;
    std::filesystem::create_directories(stateDir);
    std::error_code ignored;
    std::filesystem::permissions(stateDir, std::filesystem::perms::owner_all, ignored);

    CertificateAuthority authority(stateDir);
    std::vector<std::string> serviceHosts;
    for (const auto& service : world.Services) serviceHosts.push_back(service.Domain);
    auto identity = authority.IssueServerCertificate(hosts.CertificateNames(serviceHosts));
    caFile = identity.CaFile;
    // The server context takes its own references to certificate and key.
    server = std::make_unique<httplib::SSLServer>(identity.Certificate.get(), identity.Key.get());
    if (!server->is_valid()) throw std::runtime_error("cannot set up the TLS server");

    faults.Replace(FaultInjector::Parse(world.Faults));
    if (!options.FaultsFile.empty())
        faults.Add(FaultInjector::Parse(nlohmann::ordered_json::parse(ReadWholeFile(options.FaultsFile))));

    annotations = std::make_unique<AnnotationStore>(world.Annotations,
                                                    options.WriteBack ? options.WorldFolder : std::filesystem::path());
    log = std::make_unique<RequestLog>(stateDir / "requests.jsonl");

    context = std::make_unique<ServiceContext>(
        ServiceContext{world, hosts, *annotations, gate, options.LocalizeFromAlignments});
    RegisterAccountPortalRoutes(router, *context);
    RegisterDevCenterRoutes(router, *context);
    RegisterPublicRoutes(router, *context);
    RegisterAnnotationRoutes(router, *context);
    RegisterMapRoutes(router, *context);
    RegisterLocalizationRoutes(router, *context);
    RegisterTileRoutes(router, *context);
    RegisterAdminRoutes(adminRouter, faults, *log);
}

// Joins the workers before any member is destroyed, as running requests still use the routers, the
// context and the log.
LocalCloudServer::~LocalCloudServer() { Stop(); }

void LocalCloudServer::Start() {
    size_t maxThreads = options.MaxThreads;
    server->new_task_queue = [maxThreads] { return new ElasticTaskQueue(maxThreads); };
    server->set_tcp_nodelay(true);
    server->set_keep_alive_max_count(1000000);
    server->set_keep_alive_timeout(options.KeepAliveTimeoutSeconds);
    server->set_payload_max_length(64u * 1024u * 1024u);
    auto plain = [this](const httplib::Request& request, httplib::Response& response) {
        Handle(request, response, nullptr);
    };
    auto withBody = [this](const httplib::Request& request, httplib::Response& response,
                           const httplib::ContentReader& reader) { Handle(request, response, &reader); };
    server->Get(".*", plain);
    server->Post(".*", withBody);
    server->Put(".*", withBody);
    server->Patch(".*", withBody);
    server->Delete(".*", withBody);

    if (options.Port == 0) {
        port = server->bind_to_any_port(options.BindAddress);
    } else {
        port = server->bind_to_port(options.BindAddress, options.Port) ? options.Port : -1;
    }
    if (port <= 0) throw std::runtime_error("cannot bind " + options.BindAddress + ":" + std::to_string(options.Port));
    listenReturned = false;
    serving = std::thread([this] {
        server->listen_after_bind();
        listenReturned = true;
    });
    // httplib's stop() does nothing before the accept loop runs; wait for it so that a Stop()
    // right after Start() cannot leave the loop blocked in accept for ever.
    while (!server->is_running() && !listenReturned) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (listenReturned) {
        serving.join();
        throw std::runtime_error("the server stopped right after it started");
    }
}

void LocalCloudServer::Stop() {
    if (server) server->stop();
    if (serving.joinable()) serving.join();
}

void LocalCloudServer::Handle(const httplib::Request& request, httplib::Response& response,
                              const httplib::ContentReader* reader) {
    Exchange exchange;
    exchange.Method = request.method;
    exchange.Host = NormalizeHost(request.get_header_value("Host"));
    exchange.Path = request.path;
    auto question = request.target.find('?');
    if (question != std::string::npos)
        exchange.Query = ParseUrlEncoded(std::string_view(request.target).substr(question + 1), false);
    for (const auto& [name, value] : request.headers) {
        // httplib adds the socket addresses as pseudo headers; they are not part of the request.
        if (name == "LOCAL_ADDR" || name == "LOCAL_PORT" || name == "REMOTE_ADDR" || name == "REMOTE_PORT") continue;
        exchange.Headers.emplace_back(name, value);
    }
    exchange.ContentType = request.get_header_value("Content-Type");
    exchange.IsMultipart = request.is_multipart_form_data();
    if (reader != nullptr) {
        if (exchange.IsMultipart) {
            (*reader)(
                [&](const httplib::MultipartFormData& part) {
                    exchange.Form.push_back({part.name, part.filename, part.content_type, {}});
                    return true;
                },
                [&](const char* data, size_t length) {
                    if (!exchange.Form.empty()) exchange.Form.back().Content.append(data, length);
                    return true;
                });
        } else {
            (*reader)([&](const char* data, size_t length) {
                exchange.Body.append(data, length);
                return true;
            });
        }
    } else {
        exchange.Body = request.body;
    }
    if (!exchange.IsMultipart && exchange.ContentType.rfind("application/x-www-form-urlencoded", 0) == 0)
        for (auto& [name, value] : ParseUrlEncoded(exchange.Body, true))
            exchange.Form.push_back({std::move(name), {}, {}, std::move(value)});

    auto send = [&](const Reply& reply) {
        response.status = reply.Status;
        EncodedBody encoded =
            ReplyEncoding::Encode(request.get_header_value("Accept-Encoding"), reply.ContentType, reply.Body);
        if (encoded.Bytes.empty()) {
            response.set_content(std::string(), reply.ContentType);
            return;
        }
        if (!encoded.ContentEncoding.empty()) response.set_header("Content-Encoding", encoded.ContentEncoding);
        // A body of known length from a provider goes out exactly as given: httplib's own compression
        // (brotli at its highest quality, milliseconds per answer) applies only to plain bodies.
        auto bytes = std::make_shared<std::string>(std::move(encoded.Bytes));
        response.set_content_provider(bytes->size(), reply.ContentType,
                                      [bytes](size_t offset, size_t length, httplib::DataSink& sink) {
                                          if (offset >= bytes->size()) return false;
                                          return sink.write(bytes->data() + offset, std::min(length, bytes->size() - offset));
                                      });
    };

    // The admin interface is never faulted and never logged.
    if (exchange.Path.rfind("/__admin/", 0) == 0) {
        send(adminRouter.Dispatch(HostKind::Any, exchange));
        return;
    }

    FaultPlan plan = faults.Plan(exchange.Method, exchange.Host, exchange.Path);
    if (plan.LatencyMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(plan.LatencyMs));
    if (plan.Breaking && plan.Breaking->Kind == FaultKind::Close) {
        log->Record(exchange, 0, plan.Names);
        if (request.ssl != nullptr) ::shutdown(SSL_get_fd(request.ssl), SHUT_RDWR);
        response.status = 500;
        return;
    }

    Reply reply;
    if (exchange.Host.empty()) {
        reply = PlainError(400, "missing Host header");
    } else {
        HostKind kind = hosts.Classify(exchange.Host);
        if (kind == HostKind::Unknown) {
            reply = PlainError(404, "unknown host " + exchange.Host);
        } else {
            try {
                reply = router.Dispatch(kind, exchange);
            } catch (const std::exception& error) {
                std::cerr << "vela-localcloud: " << exchange.Method << " " << exchange.Path << " failed: " << error.what()
                          << std::endl;
                reply = PlainError(500, "internal server error");
            }
        }
    }

    if (plan.Breaking) {
        const FaultRule& rule = *plan.Breaking;
        switch (rule.Kind) {
            case FaultKind::Error:
                reply = rule.Body ? Reply{rule.Status, *rule.Body, "application/json"}
                                  : PlainError(rule.Status, "injected fault");
                break;
            case FaultKind::NotJson:
                reply = Reply{200, "<html><body>Service temporarily unavailable</body></html>", "text/html"};
                break;
            default:
                break;
        }
    }
    log->Record(exchange, reply.Status, plan.Names, reply.Localizer);

    if (plan.Breaking && plan.Breaking->Kind == FaultKind::Truncate && !reply.Body.empty()) {
        response.status = reply.Status;
        ServePiecewise(response, reply.ContentType, {reply.Body, reply.Body.size() / 2, reply.Body.size(), 0});
    } else if (plan.Breaking && plan.Breaking->Kind == FaultKind::Drip && !reply.Body.empty()) {
        response.status = reply.Status;
        ServePiecewise(response, reply.ContentType,
                       {reply.Body, reply.Body.size(), static_cast<size_t>(plan.Breaking->DripBytes),
                        plan.Breaking->DripIntervalMs});
    } else {
        send(reply);
    }
}

}  // namespace Tessel::Vela::LocalCloud
