/*
 * Turns a request table and a secret into a hexadecimal digest, and reads the clock for the
 * timestamp. The timestamp is signed only if the caller puts it in the table before asking for the
 * signature.
 */
#include "service/Network/CloudServiceRequestHelper.h"

#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <vector>

namespace Tessel::Vela::Service::Network {

std::string CloudServiceRequestHelper::Sha256Hex(std::string_view text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("SHA-256 digest failed");
    }
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        // The high half comes first: byte 0xA3 becomes "a3".
        hex.push_back(digits[digest[i] >> 4]);
        hex.push_back(digits[digest[i] & 0x0F]);
    }
    return hex;
}

std::string CloudServiceRequestHelper::GenerateSignature(const StringTable& table, std::string_view secret) {
    std::vector<const StringTable::Entry*> sorted;
    sorted.reserve(table.size());
    // Pointers are sorted rather than the entries, so the table keeps its insertion order. With
    // b=2, a=1 and the secret k, the hashed text is a1b2k.
    for (const auto& entry : table) sorted.push_back(&entry);
    std::sort(sorted.begin(), sorted.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
    std::string text;
    for (const auto* entry : sorted) {
        text += entry->first;
        text += entry->second;
    }
    text += secret;
    return Sha256Hex(text);
}

std::string CloudServiceRequestHelper::GetTimestamp() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

}  // namespace Tessel::Vela::Service::Network
