// Feeds the same text to the client and to vela-localcloud as a number, and checks that they agree.
// The client reads numbers as JSON (sidecars, records, answers) and writes each value it sends as its
// shortest text; the local cloud reads a request's numbers by its own grammar. Agreement: a text the
// client reads is read by the local cloud as the same value, and so is the text the client sends for
// it; a text the local cloud reads, the client reads too.
#include "routes/NumberText.h"
#include "ar/tracker/LocalizationExchange.h"

#include <simdjson.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// The client's reading: one JSON number, nothing around it, with a finite value.
bool ClientReads(std::string_view text, double& value) {
    static simdjson::dom::parser parser;
    if (text.empty() || text.find_first_of(" \t\r\n") != std::string_view::npos) return false;
    simdjson::dom::element element;
    if (parser.parse(text.data(), text.size()).get(element)) return false;
    if (!element.is_number() || element.get_double().get(value)) return false;
    return std::isfinite(value);
}

bool Same(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    double client = 0;
    double server = 0;
    const bool clientReads = ClientReads(text, client);
    const bool serverReads = Tessel::Vela::LocalCloud::ParseNumber(text, server);
    if (serverReads && !clientReads) std::abort();  // the local cloud reads what the client cannot
    if (clientReads) {
        // As values: a JSON reader may keep "-0", an integer, as 0.
        if (!serverReads || client != server) std::abort();
        // What the client sends for the value reads back as that value.
        const std::string sent = Tessel::AR::LocalizationExchange::DoubleText(client);
        double back = 0;
        if (!Tessel::Vela::LocalCloud::ParseNumber(sent, back) || !Same(back, client)) std::abort();
        const float single = static_cast<float>(client);
        if (std::isfinite(single)) {
            const std::string sentFloat = Tessel::AR::LocalizationExchange::FloatText(single);
            if (!Tessel::Vela::LocalCloud::ParseNumber(sentFloat, back) || static_cast<float>(back) != single) {
                std::abort();
            }
        }
    }
    return 0;
}
