#include "routes/Exchange.h"

#include <strings.h>

#include <algorithm>

namespace Tessel::Vela::LocalCloud {

const std::string* Exchange::QueryValue(std::string_view key) const {
    for (const auto& [name, value] : Query)
        if (name == key) return &value;
    return nullptr;
}

size_t Exchange::QueryCount(std::string_view key) const {
    size_t count = 0;
    for (const auto& entry : Query)
        if (entry.first == key) ++count;
    return count;
}

const std::string* Exchange::HeaderValue(std::string_view name) const {
    for (const auto& [key, value] : Headers)
        if (key.size() == name.size() && strncasecmp(key.data(), name.data(), name.size()) == 0) return &value;
    return nullptr;
}

const FormPart* Exchange::FormValue(std::string_view name) const {
    for (const auto& part : Form)
        if (part.Name == name) return &part;
    return nullptr;
}

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string PercentDecode(std::string_view text, bool plusIsSpace) {
    std::string out;
    PercentDecodeInto(out, text, plusIsSpace);
    return out;
}

void PercentDecodeInto(std::string& out, std::string_view text, bool plusIsSpace) {
    if (std::none_of(text.begin(), text.end(), [plusIsSpace](char c) { return c == '%' || (plusIsSpace && c == '+'); }))
        return void(out.assign(text));
    out.clear();
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%' && i + 2 < text.size()) {
            int high = HexDigit(text[i + 1]);
            int low = HexDigit(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        out += (plusIsSpace && c == '+') ? ' ' : c;
    }
}

NameValueList ParseUrlEncoded(std::string_view text, bool plusIsSpace) {
    NameValueList pairs;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('&', start);
        if (end == std::string_view::npos) end = text.size();
        auto entry = text.substr(start, end - start);
        if (!entry.empty()) {
            auto equals = entry.find('=');
            if (equals == std::string_view::npos)
                pairs.emplace_back(PercentDecode(entry, plusIsSpace), std::string());
            else
                pairs.emplace_back(PercentDecode(entry.substr(0, equals), plusIsSpace),
                                   PercentDecode(entry.substr(equals + 1), plusIsSpace));
        }
        start = end + 1;
    }
    return pairs;
}

}  // namespace Tessel::Vela::LocalCloud
