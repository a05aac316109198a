// Feeds arbitrary text to what `regress --history` does with a location before it shows it: a
// PostgreSQL URL with its passwords (found as libpq finds them) replaced by "***". Whatever the text,
// masking must not crash, must leave a text that is not such a URL as it is, keep a URL a URL, and
// change a URL that has a password.
#include "regress/HistoryLocation.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace Tessel::Vela::Regress;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string masked = MaskPassword(text);
    if (!IsPostgresUrl(text)) {
        if (masked != text || !PasswordOf(text).empty()) std::abort();
        return 0;
    }
    if (!IsPostgresUrl(masked)) std::abort();
    const std::string password = PasswordOf(text);
    if (!password.empty() && password != "***" && masked == text) std::abort();
    return 0;
}
