#include "base/UrlText.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace Tessel::Engine {

namespace {

bool IsUnreserved(unsigned char c) { return std::isalnum(c) != 0 || c == '-' || c == '.' || c == '_' || c == '~'; }

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool IsSensitiveKey(std::string_view encodedKey) {
    std::string key = PercentDecode(encodedKey, true);
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
    static constexpr std::array<std::string_view, 6> sensitive = {"token",     "password",  "secret",
                                                                  "apisecret", "signature", "access_token"};
    return std::find(sensitive.begin(), sensitive.end(), key) != sensitive.end();
}

}  // namespace

std::string PercentEncode(std::string_view text) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (IsUnreserved(c)) {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(digits[c >> 4]);
            out.push_back(digits[c & 0x0F]);
        }
    }
    return out;
}

std::string PercentDecode(std::string_view text, bool plusIsSpace) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%' && i + 2 < text.size()) {
            const int high = HexValue(text[i + 1]);
            const int low = HexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        out.push_back(plusIsSpace && c == '+' ? ' ' : c);
    }
    return out;
}

std::string RedactUrl(std::string_view url) {
    std::string_view fragment;
    if (const auto hash = url.find('#'); hash != std::string_view::npos) {
        fragment = url.substr(hash);
        url = url.substr(0, hash);
    }
    std::string_view query;
    bool hasQuery = false;
    if (const auto mark = url.find('?'); mark != std::string_view::npos) {
        query = url.substr(mark + 1);
        url = url.substr(0, mark);
        hasQuery = true;
    }

    std::string out;
    // Drop "user:password@" from the authority.
    const auto scheme = url.find("://");
    const std::size_t authorityStart = scheme == std::string_view::npos ? 0 : scheme + 3;
    const auto pathStart = url.find('/', authorityStart);
    const std::string_view authority = url.substr(
        authorityStart, pathStart == std::string_view::npos ? std::string_view::npos : pathStart - authorityStart);
    out.append(url.substr(0, authorityStart));
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
        out.append(authority.substr(at + 1));
    } else {
        out.append(authority);
    }
    if (pathStart != std::string_view::npos) out.append(url.substr(pathStart));

    if (hasQuery) {
        out.push_back('?');
        std::size_t start = 0;
        bool first = true;
        while (start <= query.size()) {
            auto end = query.find('&', start);
            if (end == std::string_view::npos) end = query.size();
            const std::string_view entry = query.substr(start, end - start);
            if (!first) out.push_back('&');
            first = false;
            const auto equals = entry.find('=');
            if (equals != std::string_view::npos && IsSensitiveKey(entry.substr(0, equals))) {
                out.append(entry.substr(0, equals + 1));
                out.append("***");
            } else {
                out.append(entry);
            }
            start = end + 1;
        }
    }
    out.append(fragment);
    return out;
}

}  // namespace Tessel::Engine
