// The request signature the service client and the Vela tracker share.
#include "base/RequestSignature.h"

#include <gtest/gtest.h>

#include <vector>

namespace Tessel::Vela {
namespace {

TEST(RequestSignatureTest, Sha256HexMatchesKnownDigests) {
    EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST(RequestSignatureTest, SignsTheFieldsSortedByKeyInByteOrderThenTheSecret) {
    // "Z" < "a" in byte order; each key then its raw value, then the secret.
    const std::vector<SignedField> fields = {{"b", "2"}, {"a", "1"}, {"Z", "0"}};
    EXPECT_EQ(RequestSignature(fields, "s"), Sha256Hex("Z0a1b2s"));
    // Raw UTF-8 and reserved characters, nothing encoded.
    const std::vector<SignedField> text = {{"name", "大厅 a&b"}};
    EXPECT_EQ(RequestSignature(text, "秘"), Sha256Hex("name大厅 a&b秘"));
    EXPECT_EQ(RequestSignature({}, "s"), Sha256Hex("s"));
}

TEST(RequestSignatureTest, FieldsWithTheSameKeyKeepTheirOrder) {
    const std::vector<SignedField> fields = {{"k", "second"}, {"a", "x"}, {"k", "first"}};
    EXPECT_EQ(RequestSignature(fields, ""), Sha256Hex("axksecondkfirst"));
}

}  // namespace
}  // namespace Tessel::Vela
