#include "net/AdminAccess.h"

#include "routes/Signature.h"
#include "world/AtomicFile.h"

#include <openssl/rand.h>

#include <stdexcept>

namespace Tessel::Vela::LocalCloud {

namespace {

std::string RandomHex(std::size_t bytes) {
    std::string raw(bytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), static_cast<int>(raw.size())) != 1)
        throw std::runtime_error("cannot make the admin token: no random bytes");
    return LowerHex(raw);
}

}  // namespace

AdminAccess::AdminAccess(const std::filesystem::path& stateDir) : token(RandomHex(32)) {
    WriteFileAtomically(stateDir / FileName, token + "\n", 0600);
}

AdminAccess AdminAccess::WithToken(std::string token) {
    AdminAccess access;
    access.token = std::move(token);
    return access;
}

bool AdminAccess::Allows(const Exchange& exchange) const {
    const std::string* header = exchange.HeaderValue("Authorization");
    constexpr std::string_view scheme = "Bearer ";
    if (header == nullptr || token.empty() || header->compare(0, scheme.size(), scheme) != 0) return false;
    return ConstantTimeEquals(header->substr(scheme.size()), token);
}

}  // namespace Tessel::Vela::LocalCloud
