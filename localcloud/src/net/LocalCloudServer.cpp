#include "net/LocalCloudServer.h"

#include "net/HttpsServer.h"
#include "net/MultipartParser.h"
#include "net/ReplyEncoding.h"
#include "routes/Replies.h"
#include "routes/Routes.h"
#include "routes/Signature.h"
#include "world/AtomicFile.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <optional>

namespace Tessel::Vela::LocalCloud {

namespace {

// The first value of a header, matched without regard to case; empty when absent. A view of the request.
std::string_view HeaderOf(const WireRequest& request, std::string_view name) {
    for (const auto& [key, value] : request.Headers)
        if (key.size() == name.size() && ::strncasecmp(key.data(), name.data(), name.size()) == 0) return value;
    return {};
}

// The host a Host header names, without port and final dot: still in the case it was sent.
std::string_view HostPart(std::string_view host) {
    if (!host.empty() && host.front() != '[') {
        const auto colon = host.rfind(':');
        if (colon != std::string_view::npos) host = host.substr(0, colon);
    }
    if (!host.empty() && host.back() == '.') host.remove_suffix(1);
    return host;
}

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool HasUpperCase(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

std::string NormalizeHost(std::string_view host) {
    std::string out(HostPart(host));
    std::transform(out.begin(), out.end(), out.begin(), AsciiLower);
    return out;
}

// Lends a thread's kept string to an exchange's field for one request and takes it back after,
// so that the host and path of each request need no allocation of their own.
class LentRoom {
public:
    LentRoom(std::string& room, std::string& field) : room(room), field(field) { field.swap(room); }
    ~LentRoom() {
        field.swap(room);
        if (room.capacity() > 1024) std::string().swap(room);  // an outsized one is not kept
    }
    LentRoom(const LentRoom&) = delete;
    LentRoom& operator=(const LentRoom&) = delete;

private:
    std::string& room;
    std::string& field;
};

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && ::strncasecmp(text.data(), prefix.data(), prefix.size()) == 0;
}

}  // namespace

std::filesystem::path LocalCloudServer::DefaultStateDir(const std::filesystem::path& worldFolder) {
    std::error_code ignored;
    auto canonical = std::filesystem::weakly_canonical(worldFolder, ignored);
    auto base = std::filesystem::temp_directory_path() / ("vela-localcloud-" + std::to_string(getuid()));
    std::filesystem::create_directories(base);
    // The folder will hold private keys: it must be ours and closed to others.
    struct stat info {};
    if (::lstat(base.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid())
        throw std::runtime_error("state folder " + base.string() + " is not a folder of this user; give --state-dir");
    std::filesystem::permissions(base, std::filesystem::perms::owner_all, ignored);
    return base / Sha256Hex(canonical.string()).substr(0, 16);
}

LocalCloudServer::LocalCloudServer(ServerOptions givenOptions)
    : options(std::move(givenOptions)), world(World::Load(options.WorldFolder)), hosts(world.Hosts) {
    stateDir = options.StateDir.empty() ? DefaultStateDir(options.WorldFolder) : options.StateDir;
    std::filesystem::create_directories(stateDir);
    std::error_code ignored;
    std::filesystem::permissions(stateDir, std::filesystem::perms::owner_all, ignored);

    CertificateAuthority authority(stateDir);
    std::vector<std::string> serviceHosts;
    for (const auto& service : world.Services) serviceHosts.push_back(service.Domain);
    auto identity = authority.IssueServerCertificate(hosts.CertificateNames(serviceHosts));
    caFile = identity.CaFile;
    HttpsServerOptions serving;
    serving.BindAddress = options.BindAddress;
    serving.Port = options.Port;
    serving.Connections = options.Connections;
    serving.Loops = options.Loops;
    serving.OfferHttp2 = options.OfferHttp2;
    serving.Limits = options.Limits;
    serving.MaxUploadBytes = options.MaxUploadBytes;
    serving.AnswersAtOnce = [this](const WireRequest& request) { return AnswersAtOnce(request); };
    // A loop's round of answers is logged in one write before the answers go.
    serving.BeginAnswers = [this] { log->BeginBatch(); };
    serving.EndAnswers = [this] { log->EndBatch(); };
    // The server takes its own references to certificate and key.
    server = std::make_unique<HttpsServer>(
        identity.Certificate.get(), identity.Key.get(), [this](const WireRequest& request) { return Answer(request); },
        serving);

    faults.Replace(FaultInjector::Parse(world.Faults));
    if (!options.FaultsFile.empty())
        faults.Add(FaultInjector::Parse(nlohmann::ordered_json::parse(ReadWholeFile(options.FaultsFile))));

    annotations = std::make_unique<AnnotationStore>(world.Annotations,
                                                    options.WriteBack ? options.WorldFolder : std::filesystem::path());
    log = std::make_unique<RequestLog>(stateDir / "requests.jsonl", options.LogLimits);
    admin = std::make_unique<AdminAccess>(stateDir);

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

LocalCloudServer::~LocalCloudServer() { Stop(); }

void LocalCloudServer::Start() { port = server->Start(); }

void LocalCloudServer::Stop() {
    if (server) server->Stop();
}

bool LocalCloudServer::AnswersAtOnce(const WireRequest& request) const {
    // Reads answer from memory; sign-ins (PBKDF2), uploads and writes (files), localization
    // (decoding, solving, pacing) and anything a latency rule may pause go to the workers.
    if (request.Method != "GET" && request.Method != "HEAD") return false;
    if (faults.MayDelay()) return false;
    const std::string_view host = HostPart(HeaderOf(request, "Host"));
    const HostKind kind = HasUpperCase(host) ? hosts.Classify(NormalizeHost(host)) : hosts.Classify(host);
    return kind != HostKind::Localization;
}

WireAnswer LocalCloudServer::Answer(const WireRequest& request) {
    auto send = [&](Reply&& reply) {
        WireAnswer answer;
        answer.Status = reply.Status;
        EncodedBody encoded =
            ReplyEncoding::Encode(HeaderOf(request, "Accept-Encoding"), reply.ContentType, std::move(reply.Body));
        answer.ContentType = reply.ContentType;
        if (!encoded.ContentEncoding.empty()) answer.Headers.emplace_back("Content-Encoding", encoded.ContentEncoding);
        answer.Body = std::move(encoded.Bytes);
        return answer;
    };

    Exchange exchange;
    thread_local std::string hostRoom, pathRoom;
    const LentRoom lentHost(hostRoom, exchange.Host), lentPath(pathRoom, exchange.Path);
    exchange.Method = request.Method;
    exchange.Host.assign(HostPart(HeaderOf(request, "Host")));
    std::transform(exchange.Host.begin(), exchange.Host.end(), exchange.Host.begin(), AsciiLower);
    const std::string_view target(request.Target);
    const auto question = target.find('?');
    PercentDecodeInto(exchange.Path, target.substr(0, question), false);
    if (question != std::string_view::npos) exchange.Query = ParseUrlEncoded(target.substr(question + 1), false);
    exchange.Headers = request.Headers;
    exchange.Connection = request.Connection;
    exchange.ContentType = HeaderOf(request, "Content-Type");
    exchange.IsMultipart = StartsWithIgnoringCase(exchange.ContentType, "multipart/form-data");
    if (exchange.IsMultipart) {
        auto boundary = MultipartParser::BoundaryOf(exchange.ContentType);
        auto parts = boundary ? MultipartParser::Parse(request.Body, *boundary) : std::nullopt;
        if (!parts) return send(PlainError(400, "malformed multipart body"));
        exchange.Form = std::move(*parts);
    } else {
        exchange.Body = request.Body;
        if (StartsWithIgnoringCase(exchange.ContentType, "application/x-www-form-urlencoded"))
            for (auto& [name, value] : ParseUrlEncoded(exchange.Body, true))
                exchange.Form.push_back({std::move(name), {}, {}, std::move(value)});
    }

    // The admin interface answers only on its own host and only with the token; it is never faulted
    // and never logged.
    const HostKind kind = exchange.Host.empty() ? HostKind::Unknown : hosts.Classify(exchange.Host);
    if (kind == HostKind::Admin) {
        if (!admin->Allows(exchange)) {
            WireAnswer answer =
                send(PlainError(401, "the admin interface needs the token of the state folder's admin-token"));
            answer.Headers.emplace_back("WWW-Authenticate", "Bearer");
            return answer;
        }
        return send(adminRouter.Dispatch(HostKind::Admin, exchange));
    }

    FaultPlan plan = faults.Plan(exchange.Method, exchange.Host, exchange.Path);
    if (plan.LatencyMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(plan.LatencyMs));
    if (plan.Breaking && plan.Breaking->Kind == FaultKind::Close) {
        log->Record(exchange, 0, plan.Names);
        WireAnswer dropped;
        dropped.DropBeforeAnswer = true;
        return dropped;
    }

    Reply reply;
    if (exchange.Host.empty()) {
        reply = PlainError(400, "missing Host header");
    } else {
        if (kind == HostKind::Unknown) {
            reply = PlainError(404, "unknown host " + exchange.Host);
        } else {
            try {
                reply = router.Dispatch(kind, exchange);
            } catch (const std::exception& error) {
                std::cerr << "vela-localcloud: " << exchange.Method << " " << exchange.Path
                          << " failed: " << error.what() << std::endl;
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
        case FaultKind::EndlessPages: reply.Body = FaultInjector::AnnounceEndlessPages(reply.Body); break;
        default: break;
        }
    }
    log->Record(exchange, reply.Status, plan.Names, reply.Localizer);

    // Truncated and dripped bodies go as they are, never compressed: the cut and the pieces are
    // counted in bytes of the answer.
    const bool cut = plan.Breaking && plan.Breaking->Kind == FaultKind::Truncate && !reply.Body.empty();
    const bool dripped = plan.Breaking && plan.Breaking->Kind == FaultKind::Drip && !reply.Body.empty();
    if (!cut && !dripped) return send(std::move(reply));
    WireAnswer answer;
    answer.Status = reply.Status;
    answer.ContentType = reply.ContentType;
    answer.Body = std::move(reply.Body);
    if (cut) answer.CutAfterBytes = answer.Body.size() / 2;
    if (dripped) {
        answer.PieceBytes = static_cast<size_t>(plan.Breaking->DripBytes);
        answer.PauseMs = plan.Breaking->DripIntervalMs;
    }
    return answer;
}

}  // namespace Tessel::Vela::LocalCloud
