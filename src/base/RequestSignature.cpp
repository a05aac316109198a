#include "base/RequestSignature.h"

#include <openssl/evp.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace Tessel::Vela {

std::string Sha256Hex(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("SHA-256 digest failed");
    }
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * length);
    for (unsigned int i = 0; i < length; ++i) {
        hex.push_back(digits[digest[i] >> 4]);
        hex.push_back(digits[digest[i] & 0x0F]);
    }
    return hex;
}

std::string RequestSignature(std::span<const SignedField> fields, std::string_view secret) {
    std::vector<const SignedField*> sorted;
    sorted.reserve(fields.size());
    for (const SignedField& field : fields) sorted.push_back(&field);
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
    std::string text;
    for (const SignedField* field : sorted) {
        text += field->first;
        text += field->second;
    }
    text += secret;
    return Sha256Hex(text);
}

}  // namespace Tessel::Vela
