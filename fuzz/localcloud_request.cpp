// Fuzzes what vela-localcloud decodes from its clients: the query string and URL-encoded form
// parser, the signature check over the parsed entries, the router's path matching, the fault rules
// that the admin interface accepts and the multipart-free request log entry. The first byte picks
// the decoder; the rest is the input. The localization form is given as lines "name=value" (a name
// starting with '@' makes a file part).
#include "routes/Exchange.h"
#include "net/FaultInjector.h"
#include "routes/Replies.h"
#include "net/RequestLog.h"
#include "routes/Router.h"
#include "routes/Routes.h"
#include "routes/Signature.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace Tessel::Vela::LocalCloud;

namespace {

Router& SampleRouter() {
    static Router router = [] {
        Router made;
        auto answer = [](const Exchange& exchange) {
            std::string body;
            for (const auto& parameter : exchange.PathParameters) body += parameter + "/";
            return Reply{200, body, "text/plain"};
        };
        made.Add(HostKind::ServiceApi, "GET", "/block/v3/list", answer);
        made.Add(HostKind::ServiceApi, "GET", "/block/v3/{}", answer);
        made.Add(HostKind::VersionTable, "GET", "/public/versions/{}-table", answer);
        made.Add(HostKind::Download, "GET", "/arannotations/{}/tva", answer);
        return made;
    }();
    return router;
}

// An empty world: no account, so a well-formed frame ends at the signature check.
Router& LocalizationRouter() {
    static World world;
    static HostTable hosts(world.Hosts);
    static AnnotationStore annotations({}, {});
    static LocalizationGate gate;
    static ServiceContext context{world, hosts, annotations, gate};
    static Router router = [] {
        Router made;
        RegisterLocalizationRoutes(made, context);
        return made;
    }();
    return router;
}

// Whether any name or text in the value holds the password given below.
bool MentionsSecret(const nlohmann::ordered_json& value) {
    if (value.is_string()) return value.get_ref<const std::string&>().find("fuzz-secret") != std::string::npos;
    if (value.is_object()) {
        for (const auto& [key, item] : value.items())
            if (key.find("fuzz-secret") != std::string::npos || MentionsSecret(item)) return true;
    } else if (value.is_array()) {
        for (const auto& item : value)
            if (MentionsSecret(item)) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 5) {
    case 0: {
        for (bool plusIsSpace : {false, true}) {
            auto entries = ParseUrlEncoded(text, plusIsSpace);
            size_t decoded = 0;
            for (const auto& [key, value] : entries) decoded += key.size() + value.size();
            if (decoded > text.size()) std::abort();  // decoding never grows the text
            (void)VerifySignedEntries(entries, "secret", 1700000000000, 300000);
        }
        break;
    }
    case 1: {
        Exchange exchange;
        exchange.Method = "GET";
        exchange.Path = text;
        auto reply = SampleRouter().Dispatch(HostKind::ServiceApi, exchange);
        if (reply.Status != 200 && reply.Status != 404 && reply.Status != 405) std::abort();
        (void)SampleRouter().Dispatch(HostKind::VersionTable, exchange);
        break;
    }
    case 2: {
        auto json = nlohmann::ordered_json::parse(text, nullptr, false);
        if (json.is_discarded()) break;
        try {
            FaultInjector faults;
            faults.Replace(FaultInjector::Parse(json));
            (void)faults.Plan("GET", "h.vela.example", "/cls/x");
            (void)faults.Describe().dump();
        } catch (const std::invalid_argument&) {
            // A refused rule is the expected answer to a bad one.
        }
        break;
    }
    case 4: {
        Exchange exchange;
        exchange.Method = "POST";
        exchange.Path = "/v3/localize";
        exchange.IsMultipart = true;
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            std::string line = text.substr(start, end - start);
            auto equals = line.find('=');
            std::string name = line.substr(0, equals);
            std::string value = equals == std::string::npos ? std::string() : line.substr(equals + 1);
            bool file = !name.empty() && name[0] == '@';
            exchange.Form.push_back({file ? name.substr(1) : name, file ? name.substr(1) + ".dat" : "", "", value});
            start = end + 1;
        }
        auto reply = LocalizationRouter().Dispatch(HostKind::Localization, exchange);
        if (reply.Status != 400 && reply.Status != 401) std::abort();  // no account can sign
        break;
    }
    default: {
        Exchange exchange;
        exchange.Method = "POST";
        exchange.Path = "/p";
        exchange.Query = ParseUrlEncoded(text, false);
        exchange.Form.push_back({"password", {}, {}, "fuzz-secret-value"});
        RequestLog log;
        log.Record(exchange, 200, {});
        // The admin interface serves the entries as a JSON answer.
        auto reply = JsonReply(200, nlohmann::ordered_json{{"requests", log.Entries()}});
        // Read the answer back: its escapes (a form feed is "\f") may spell the secret in the raw body.
        auto served = nlohmann::ordered_json::parse(reply.Body);
        if (served["requests"][0]["form"]["password"] != RequestLog::Redacted) std::abort();
        bool sent = false;  // the client itself put the text into its query
        for (const auto& [key, value] : exchange.Query)
            if (key.find("fuzz-secret") != std::string::npos || value.find("fuzz-secret") != std::string::npos)
                sent = true;
        if (!sent && MentionsSecret(served)) std::abort();  // a password reached the log
        break;
    }
    }
    return 0;
}
