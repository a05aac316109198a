#include "routes/Signature.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace Tessel::Vela::LocalCloud {

std::string Sha256Hex(const std::string& text) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    unsigned int length = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 failed");
    return LowerHex(std::string_view(reinterpret_cast<const char*>(digest), length));
}

std::string LowerHex(std::string_view bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 0x0f];
    }
    return hex;
}

std::string ComputeSignature(const NameValueList& entries, const std::string& secret) {
    std::vector<const std::pair<std::string, std::string>*> sorted;
    for (const auto& entry : entries)
        if (entry.first != "signature") sorted.push_back(&entry);
    std::stable_sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->first < b->first; });
    std::string text;
    for (const auto* entry : sorted) text += entry->first + entry->second;
    return Sha256Hex(text + secret);
}

std::optional<std::string> VerifySignedEntries(const NameValueList& entries, const std::string& secret, int64_t nowMs,
                                               int64_t toleranceMs) {
    const std::string* timestamp = nullptr;
    const std::string* signature = nullptr;
    for (const auto& [key, value] : entries) {
        if (key == "timestamp") {
            if (timestamp) return "duplicate timestamp";
            timestamp = &value;
        } else if (key == "signature") {
            if (signature) return "duplicate signature";
            signature = &value;
        }
    }
    if (timestamp == nullptr) return "missing timestamp";
    if (signature == nullptr) return "missing signature";
    if (timestamp->empty() || timestamp->size() > 18 ||
        !std::all_of(timestamp->begin(), timestamp->end(), [](char c) { return c >= '0' && c <= '9'; }))
        return "invalid timestamp";
    int64_t sent = std::stoll(*timestamp);
    int64_t skew = sent > nowMs ? sent - nowMs : nowMs - sent;
    if (skew > toleranceMs) return "timestamp expired";
    if (!ConstantTimeEquals(ComputeSignature(entries, secret), *signature)) return "invalid signature";
    return std::nullopt;
}

std::string Pbkdf2Sha256(const std::string& password, const std::string& salt, int iterations, size_t length) {
    std::string out(length, '\0');
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                          reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()),
                          iterations, EVP_sha256(), static_cast<int>(length),
                          reinterpret_cast<unsigned char*>(out.data())) != 1)
        throw std::runtime_error("PBKDF2 failed");
    return out;
}

bool ConstantTimeEquals(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace Tessel::Vela::LocalCloud
