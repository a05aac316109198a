#include "service/versions/VersionNumber.h"

#include <charconv>

namespace Tessel::Vela::Service {

Optional<std::int32_t> ApiMajorVersion(std::string_view text) {
    if (const auto version = VersionNumber::TryParse(text); version.OnSome()) {
        return Optional<std::int32_t>::CreateSome(version.Value().Major);
    }
    std::int32_t bare = 0;
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos)
        return Optional<std::int32_t>::CreateNone();
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), bare);
    if (error != std::errc() || end != text.data() + text.size()) return Optional<std::int32_t>::CreateNone();
    return Optional<std::int32_t>::CreateSome(bare);
}

}  // namespace Tessel::Vela::Service
