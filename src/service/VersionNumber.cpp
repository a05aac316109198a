/*
 * Parses version texts strictly and writes them back. TryParse splits at the dots and gives each
 * piece to ParseComponent; one bad piece rejects the whole text. ApiMajorVersion builds on both to
 * accept a bare number as well.
 */
#include "service/VersionNumber.h"

#include <charconv>
#include <vector>

namespace Tessel::Vela::Service {

namespace {

bool ParseComponent(std::string_view text, std::int32_t& out) {
    // from_chars would accept a minus sign, and "-1" would then look like a missing component.
    // Digits alone can still overflow: "2147483648" fails through the error code.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

Optional<VersionNumber> VersionNumber::TryParse(std::string_view text) {
    std::vector<std::int32_t> parts;
    std::size_t start = 0;
    for (;;) {
        const auto dot = text.find('.', start);
        // A leading, doubled or trailing dot gives an empty piece, which ParseComponent refuses,
        // so "1.2." is no version.
        const auto piece = text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        std::int32_t value = 0;
        if (!ParseComponent(piece, value)) return Optional<VersionNumber>::CreateNone();
        parts.push_back(value);
        if (parts.size() > 4) return Optional<VersionNumber>::CreateNone();
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    VersionNumber version;
    switch (parts.size()) {
    case 2: version = VersionNumber(parts[0], parts[1]); break;
    case 3: version = VersionNumber(parts[0], parts[1], parts[2]); break;
    case 4: version = VersionNumber(parts[0], parts[1], parts[2], parts[3]); break;
    default: return Optional<VersionNumber>::CreateNone();
    }
    return Optional<VersionNumber>::CreateSome(version);
}

std::string VersionNumber::ToString() const {
    std::string text = std::to_string(Major) + "." + std::to_string(Minor);
    // Revision is looked at only when Build exists, so 3.0 prints as "3.0" and not with -1
    // components.
    if (Build >= 0) {
        text += "." + std::to_string(Build);
        if (Revision >= 0) text += "." + std::to_string(Revision);
    }
    return text;
}

Optional<std::int32_t> ApiMajorVersion(std::string_view text) {
    if (const auto version = VersionNumber::TryParse(text); version.OnSome()) {
        return Optional<std::int32_t>::CreateSome(version.Value().Major);
    }
    // TryParse needs at least two components, so a text such as "3" gets its second chance here.
    std::int32_t bare = 0;
    if (ParseComponent(text, bare)) return Optional<std::int32_t>::CreateSome(bare);
    return Optional<std::int32_t>::CreateNone();
}

}  // namespace Tessel::Vela::Service
