#include "regress/HistoryLocation.h"

#include "base/UrlText.h"

#include <string>
#include <vector>

namespace Tessel::Vela::Regress {

namespace {

struct Span {
    std::size_t begin = 0, end = 0;
};

// Where the passwords of a URL are: the one after "user:" before '@' (libpq reads the user part up
// to the first '@' that comes before any '/'), and the value of each "password=" parameter.
std::vector<Span> PasswordSpans(std::string_view url) {
    std::vector<Span> spans;
    const std::size_t start = url.find("://") + 3;
    std::size_t at = start;
    while (at < url.size() && url[at] != '@' && url[at] != '/') ++at;
    std::size_t rest = start;
    if (at < url.size() && url[at] == '@') {
        const std::size_t colon = url.find(':', start);
        if (colon < at) spans.push_back({colon + 1, at});
        rest = at + 1;
    }
    const std::size_t query = url.find('?', rest);
    if (query != std::string_view::npos) {
        std::size_t key = query + 1;
        while (key < url.size()) {
            std::size_t end = url.find('&', key);
            if (end == std::string_view::npos) end = url.size();
            const std::size_t equals = url.find('=', key);
            // libpq decodes a parameter's name before it looks at it ("pass%77ord" is "password").
            if (equals < end && Engine::PercentDecode(url.substr(key, equals - key)) == "password")
                spans.push_back({equals + 1, end});
            key = end + 1;
        }
    }
    return spans;
}

}  // namespace

bool IsPostgresUrl(std::string_view location) {
    return location.starts_with("postgresql://") || location.starts_with("postgres://");
}

std::string MaskPassword(std::string_view location) {
    if (!IsPostgresUrl(location)) return std::string(location);
    std::string masked;
    std::size_t copied = 0;
    for (const Span& span : PasswordSpans(location)) {
        masked.append(location.substr(copied, span.begin - copied));
        masked += "***";
        copied = span.end;
    }
    masked.append(location.substr(copied));
    return masked;
}

std::string PasswordOf(std::string_view location) {
    if (!IsPostgresUrl(location)) return {};
    const std::vector<Span> spans = PasswordSpans(location);
    return spans.empty() ? std::string()
                         : std::string(location.substr(spans.front().begin, spans.front().end - spans.front().begin));
}

}  // namespace Tessel::Vela::Regress
