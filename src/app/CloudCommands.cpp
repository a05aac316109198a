// cloud services|annotations|download|blocks: the service client from the command line.
//   cloud services --user NAME                       sign in; groups and services (version 3.0 or more)
//   cloud annotations --user NAME --app-id ID [--page N] [--size S]
//                                                    one page of annotation sets, or all pages
//   cloud download URL --out FILE                    a plain download, progress on standard error
//   cloud blocks --user NAME --app-id ID [--filter TEXT]
//                                                    the maps of a localization service
// Every command takes --network FILE (hosts, CA file, redirections). The password is read from the
// first line of standard input, never from an argument. Results are JSON on standard output; errors
// go to standard error with exit status 1. Secrets (API secret, token, password) are never printed.
#include "app/CloudSession.h"
#include "app/Commands.h"

#include "base/AtomicFile.h"
#include "base/JsonWriter.h"
#include "base/UrlText.h"
#include "service/catalogue/CLS.h"
#include "service/Json/JsonFields.h"
#include "service/Network/Asset.h"
#include "service/Network/CompleteExchanges.h"
#include "service/Network/PageRequestHelper.h"
#include "service/NetworkSettings.h"

#include <fmt/format.h>

#include <cmath>
#include <iostream>
#include <memory>
#include <string>

namespace Tessel::Vela::Toolbox::App {
namespace {

using namespace Tessel::Vela::Service;
using Network::PageInfo;

// One instance serves all four subcommands: AddCloudCommands binds the command-line options to
// these fields, and the chosen subcommand's callback reads them. A subcommand binds only the
// fields it uses, so the others keep the defaults below.
struct CloudOptions {
    const NetworkSettings* base = nullptr;  // the toolbox's settings, owned by main
    std::string network;
    std::string user;
    std::string appId;
    // 0 means --page was not given and selects the listing of all pages in RunAnnotations. The
    // range check on the option starts at 1, so a user cannot pass 0 and collide with that
    // meaning.
    int page = 0;
    int size = 0;
    std::string filter;
    // Records that --filter was present, so RunBlocks can tell an omitted filter from a given one
    // without judging by its text.
    bool hasFilter = false;
    std::string url;
    std::string out;
};

// Combines the --network file with the settings handed to AddCloudCommands. SignIn uses the
// returned settings for its session; RunDownload calls this for its effect on the transport alone.
NetworkSettings JobNetwork(const CloudOptions& options) { return UseNetwork(options.network, *options.base); }

using Session = CloudSession;

// Reads the password from standard input, so a command calls this once and passes the session on
// to whatever needs it.
Session SignIn(const CloudOptions& options) { return SignInFromStandardInput(options.user, JobNetwork(options)); }

CLSInfo FindService(const Session& session, const std::string& appId) {
    return FindLocalizationService(session, appId);
}

// Like the other Write functions here, appends one complete JSON value. The caller must already
// have opened an array or written a key, and the order of the calls is the order of the fields in
// the output.
void WriteGroup(Engine::JsonWriter& json, const CLSGroupInfo& group) {
    json.BeginObject();
    json.Key("id").String(group.ID);
    json.Key("name").String(group.Name);
    json.Key("isTrail").Bool(group.IsTrail);
    json.Key("qps").Int(group.QPS);
    json.Key("status").Int(group.Status);
    json.Key("statusText").String(group.StatusString());
    json.Key("accessible").Bool(group.Accessible());
    json.Key("created").Int(group.Created);
    json.EndObject();
}

void WriteService(Engine::JsonWriter& json, const CLSInfo& service) {
    json.BeginObject();
    json.Key("appId").String(service.AppID);
    json.Key("name").String(service.Name);
    json.Key("version").String(service.VersionString);
    json.Key("mappedVersion").String(service.MappedVersion);
    json.Key("apiVersion").String(service.apiVersionString);
    json.Key("domain").String(service.Domain());
    json.Key("serverAddress").String(service.ServerAddress);
    json.Key("feature").Int(service.Feature);
    json.Key("featureText").String(service.FeatureString());
    json.Key("status").Int(service.Status);
    json.Key("statusText").String(service.StatusString());
    json.Key("accessible").Bool(service.Accessible());
    json.Key("group");
    // Only the group's id is written, which a reader can look up in the "groups" list of the same
    // output. The key is already out, so exactly one value has to follow: null when the service
    // carries no group.
    if (service.Group.OnSome()) {
        json.String(service.Group.Value().ID);
    } else {
        json.Null();
    }
    json.EndObject();
}

void WriteCluster(Engine::JsonWriter& json, const BlockClusterData& cluster) {
    json.BeginObject();
    json.Key("shell").BeginObject();
    json.Key("appId").String(cluster.Shell.AppID);
    json.Key("id").String(cluster.Shell.ID);
    json.Key("type").String(cluster.Shell.Type == ShellType::Block ? "block" : "merged-cluster");
    json.Key("version").String(cluster.Shell.Version);
    json.Key("trajectoryUrl").String(cluster.Shell.TrajectoryUrl);
    json.Key("meta");
    if (cluster.Shell.Meta.OnSome()) {
        json.String(cluster.Shell.Meta.Value());
    } else {
        json.Null();
    }
    json.EndObject();
    json.Key("block");
    Json::Write(json, cluster.Block);
    json.Key("tiles");
    Json::Write(json, cluster.Tiles);
    json.EndObject();
}

// The text is collected in the writer and printed in one piece at the end, so an exception from
// the sign-in or the lists leaves standard output empty.
void RunServices(const CloudOptions& options) {
    const LocalizationServices list = ListLocalizationServices(SignIn(options));
    Engine::JsonWriter json;
    json.BeginObject();
    json.Key("groups").BeginArray();
    for (const auto& group : list.groups) WriteGroup(json, group);
    json.EndArray();
    json.Key("services").BeginArray();
    for (const auto& service : list.services) WriteService(json, service);
    json.EndArray();
    json.EndObject();
    std::cout << json.text() << "\n";
}

void RunAnnotations(const CloudOptions& options) {
    const Session session = SignIn(options);
    const CLS cls(FindService(session, options.appId), false, session.network);
    const int size = options.size > 0 ? options.size : 10;
    std::vector<AnnotationData> all;
    Optional<PageInfo> lastPage;
    bool finished = false;
    bool ok = false;
    if (options.page > 0) {
        cls.GetAnnotationList(
            [&](Optional<std::vector<AnnotationData>> items, Optional<PageInfo> page) {
                ok = items.OnSome();
                if (ok) all = items.Value();
                lastPage = page;
                finished = true;
            },
            Optional<PageInfo>::CreateSome(PageInfo{options.page, size, 0, 0}));
    } else {
        Network::PageRequestHelper::Request<AnnotationData>(
            nullptr,
            [cls](Network::PageCallback<AnnotationData> onPage, Network::StartPageInfo start) {
                cls.GetAnnotationList(onPage, Optional<PageInfo>::CreateSome(PageInfo{start.Start, start.Size, 0, 0}));
            },
            [&](std::vector<AnnotationData> items, PageInfo) {
                all.insert(all.end(), items.begin(), items.end());
                return true;
            },
            [&](bool success, Optional<PageInfo> page) {
                ok = success;
                lastPage = page;
                finished = true;
            },
            Optional<Network::StartPageInfo>::CreateSome(Network::StartPageInfo(1, size)));
    }
    Network::CompleteExchangesUntil([&] { return finished; });
    if (!ok) throw CommandFailure("cannot list the annotation sets of " + options.appId);
    Engine::JsonWriter json;
    json.BeginObject();
    json.Key("appId").String(options.appId);
    json.Key("annotations");
    Json::Write(json, all);
    json.Key("page");
    Json::Write(json, lastPage);
    json.EndObject();
    std::cout << json.text() << "\n";
}

void RunBlocks(const CloudOptions& options) {
    const Session session = SignIn(options);
    const CLS cls(FindService(session, options.appId), false, session.network);
    bool finished = false;
    Optional<std::vector<BlockClusterData>> clusters;
    Optional<PageInfo> page;
    std::size_t listed = 0;
    std::vector<BlockLoss> lost;
    const auto filter =
        options.hasFilter ? Optional<std::string>::CreateSome(options.filter) : Optional<std::string>::CreateNone();
    cls.GetBlocks(
        [&](Optional<std::vector<BlockClusterData>> list, Optional<PageInfo> answered) {
            clusters = std::move(list);
            page = answered;
            finished = true;
        },
        filter, Optional<PageInfo>::CreateNone(),
        [&](std::size_t count, const std::vector<BlockLoss>& losses) {
            listed = count;
            lost = losses;
        });
    Network::CompleteExchangesUntil([&] { return finished; });
    if (clusters.OnNone()) throw CommandFailure("cannot list the maps of " + options.appId);
    Engine::JsonWriter json;
    json.BeginObject();
    json.Key("appId").String(options.appId);
    json.Key("blocks").BeginArray();
    for (const auto& cluster : clusters.Value()) WriteCluster(json, cluster);
    json.EndArray();
    json.Key("page");
    Json::Write(json, page);
    json.Key("lost");
    Json::Write(json, lost);
    json.EndObject();
    std::cout << json.text() << "\n";
    if (!lost.empty()) {
        std::string message = fmt::format(
            "cloud blocks: {} of {} maps of {} are left out, their block information "
            "failed:",
            lost.size(), listed, options.appId);
        for (const BlockLoss& loss : lost) message += fmt::format("\n  {}: {}", loss.blockId, loss.reason);
        throw CommandFailure(message);
    }
}

void RunDownload(const CloudOptions& options) {
    // The result is dropped because Asset::Get below takes no settings; this call has to come
    // before it for the --network file to count.
    JobNetwork(options);  // the transport: CA file, redirections, time-outs
    bool finished = false;
    Optional<std::string> bytes;
    // No real percentage equals -1, so the first report is printed even when it is 0%.
    int shownPercent = -1;
    // The handle is kept past the wait because the error text and the response code are read from
    // it afterwards.
    auto handle = Network::Asset::Get(
        options.url,
        [&](const std::string* data) {
            // A null pointer means failure and leaves bytes as None. An empty file is a non-null
            // empty string, so it counts as a success with 0 bytes.
            if (data != nullptr) bytes = Optional<std::string>::CreateSome(*data);
            finished = true;
        },
        [&](float fraction) {
            // Rounding down keeps 100% for a fraction that has reached 1: 0.999 shows as 99%.
            // Reports that fall on the same percentage, such as 0.421 and 0.428 (both 42), print
            // one line.
            const int percent = static_cast<int>(std::floor(fraction * 100.0f));
            if (percent == shownPercent) return;
            shownPercent = percent;
            std::cerr << "download: " << percent << "%\n";
        });
    Network::CompleteExchangesUntil([&] { return finished; });
    // Both the failure message and the JSON use this redacted form of the address instead of the
    // raw option.
    const std::string shownUrl = Engine::RedactUrl(options.url);
    if (bytes.OnNone()) throw CommandFailure("download failed: " + shownUrl + ": " + handle->error());
    try {
        Engine::WriteFileAtomically(options.out, std::string_view(bytes.Value()));
    } catch (const Engine::FileError& error) {
        throw CommandFailure(error.what());
    }
    Engine::JsonWriter json;
    json.BeginObject();
    json.Key("url").String(shownUrl);
    json.Key("status").Int(handle->responseCode());
    json.Key("file").String(options.out);
    json.Key("bytes").Int(static_cast<std::int64_t>(bytes.Value().size()));
    json.EndObject();
    std::cout << json.text() << "\n";
}

}  // namespace

// Only registers the commands; the work runs later, when parsing invokes the chosen callback. The
// lambdas share ownership of options, which keeps the bound fields alive after this function
// returns. The network settings are held by pointer, so the caller must keep them alive until
// parsing is over.
void AddCloudCommands(CLI::App& root, const NetworkSettings& network) {
    auto options = std::make_shared<CloudOptions>();
    options->base = &network;
    CLI::App* cloud = root.add_subcommand("cloud", "Cloud services of the account (password on standard input)");
    // Exactly one subcommand is needed; a bare "cloud" is a parse error.
    cloud->require_subcommand(1);

    // The file's existence is checked during parsing, so a wrong path is refused before a password
    // is read or a request sent.
    auto addNetwork = [options](CLI::App* command) {
        command->add_option("--network", options->network, "Network settings file (JSON)")->check(CLI::ExistingFile);
    };
    // The lower bound keeps 0 free as the "not given" value of page and size; the upper bound,
    // 1073741824, fits an int.
    auto positive = CLI::Range(1, 1 << 30);

    CLI::App* services = cloud->add_subcommand("services", "Sign in and list the groups and services");
    services->add_option("--user", options->user, "User name")->required();
    addNetwork(services);
    services->footer("Exit status: 0 with the lists; 1 when the sign-in or either list fails.");
    services->callback([options] { RunServices(*options); });

    CLI::App* annotations = cloud->add_subcommand("annotations", "List the annotation sets of a service");
    annotations->add_option("--user", options->user, "User name")->required();
    annotations->add_option("--app-id", options->appId, "App id of the localization service")->required();
    annotations->add_option("--page", options->page, "Page number (omit for all pages)")->check(positive);
    annotations->add_option("--size", options->size, "Page size (default 10)")->check(positive);
    addNetwork(annotations);
    annotations->footer(
        "Exit status: 0 with every page asked for; 1 when the sign-in fails, the service is unknown, "
        "or any page fails or comes back repeated or out of order (nothing is printed then).");
    annotations->callback([options] { RunAnnotations(*options); });

    CLI::App* download = cloud->add_subcommand("download", "Download a file (written atomically)");
    download->add_option("url", options->url, "Address")->required();
    download->add_option("--out", options->out, "File to write")->required();
    addNetwork(download);
    download->footer(
        "Only https:// addresses are fetched. Exit status: 0 when the whole file was written; 1 when "
        "the address is not https, the exchange fails or passes its deadline, or the file cannot be "
        "written (an older file of that name is kept).");
    download->callback([options] { RunDownload(*options); });

    CLI::App* blocks = cloud->add_subcommand("blocks", "List the maps of a localization service");
    blocks->add_option("--user", options->user, "User name")->required();
    blocks->add_option("--app-id", options->appId, "App id of the localization service")->required();
    blocks->add_option("--filter", options->filter, "Search text")->each([options](const std::string&) {
        options->hasFilter = true;
    });
    addNetwork(blocks);
    blocks->footer(
        "Exit status: 0 when every listed map was described; 1 when the sign-in or the list fails, or "
        "(after the list) when maps were left out because their block information failed: they are "
        "printed under \"lost\" and counted and named on standard error.");
    blocks->callback([options] { RunBlocks(*options); });
}

}  // namespace Tessel::Vela::Toolbox::App
