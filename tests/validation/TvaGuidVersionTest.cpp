// Guid and Version texts of annotation documents.
#include "validation/tva/Guid.h"
#include "validation/tva/Version.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace Tessel::Vela::Tva {
namespace {

// Feeds short text tables to Guid::Parse and Version::Parse and checks which texts they accept. An
// accepted text is written back with ToString and compared with one fixed spelling, so differing
// input forms must meet in the same output. Refused texts must come back as an empty Optional, not
// as an exception. The expected value of the accepted Guid forms is this lower-case, hyphenated
// text.
constexpr const char* canonical = "3f2a6c1e-8b4d-4e2a-9c7f-1a2b3c4d5e6f";

TEST(TvaGuid, AcceptsTheUsualForms) {
    const char* forms[] = {
        "3f2a6c1e-8b4d-4e2a-9c7f-1a2b3c4d5e6f",
        "3F2A6C1E-8B4D-4E2A-9C7F-1A2B3C4D5E6F",
        "3f2a6c1e8b4d4e2a9c7f1a2b3c4d5e6f",
        "{3f2a6c1e-8b4d-4e2a-9c7f-1a2b3c4d5e6f}",
        "(3f2a6c1e-8b4d-4e2a-9c7f-1a2b3c4d5e6f)",
        "  3f2a6c1e-8b4d-4e2a-9c7f-1a2b3c4d5e6f\t",
        "{0x3f2a6c1e,0x8b4d,0x4e2a,{0x9c,0x7f,0x1a,0x2b,0x3c,0x4d,0x5e,0x6f}}",
    };
    for (const char* form : forms) {
        const Optional<Guid> guid = Guid::Parse(form);
        // ASSERT ends the test here when the Optional is empty, so Value() below is reached only
        // with a parsed Guid.
        ASSERT_TRUE(guid.OnSome()) << form;
        EXPECT_EQ(guid.Value().ToString(), canonical) << form;
    }
}

TEST(TvaGuid, RefusesOtherTexts) {
    const char* texts[] = {
        "",
        "not a guid",
        "3f2a6c1e-8b4d-4e2a-9c7f-1a2b3c4d5e6",    // one digit short
        "3f2a6c1e-8b4d-4e2a-9c7f-1a2b3c4d5e6f0",  // one digit long
        "3f2a6c1e_8b4d_4e2a_9c7f_1a2b3c4d5e6f",
        "3f2a6c1e-8b4d-4e2a-9c7f-1a2b3c4d5e6g",
        "{3f2a6c1e-8b4d-4e2a-9c7f-1a2b3c4d5e6f)",
        "{0x3f2a6c1e0,0x8b4d,0x4e2a,{0x9c,0x7f,0x1a,0x2b,0x3c,0x4d,0x5e,0x6f}}",  // nine digits
        "{0x3f2a6c1e,0x8b4d,0x4e2a,{0x9c,0x7f,0x1a,0x2b,0x3c,0x4d,0x5e}}",        // seven bytes
    };
    for (const char* text : texts) EXPECT_TRUE(Guid::Parse(text).OnNone()) << text;
}

// Each byte value at each digit of the dashed form: the hexadecimal digits in either case give their
// value there, every other byte (the neighbours of the digit ranges, bytes above 0x7F) refuses the text.
TEST(TvaGuid, EachDigitOfTheDashedFormTakesExactlyTheHexDigits) {
    const std::string base = canonical;
    for (std::size_t at = 0; at < base.size(); ++at) {
        if (base[at] == '-') continue;
        for (int byte = 0; byte < 256; ++byte) {
            std::string text = base;
            text[at] = static_cast<char>(byte);
            const Optional<Guid> guid = Guid::Parse(text);
            const bool isDigit =
                (byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'f') || (byte >= 'A' && byte <= 'F');
            if (!isDigit) {
                EXPECT_TRUE(guid.OnNone()) << "byte " << byte << " at " << at;
                continue;
            }
            ASSERT_TRUE(guid.OnSome()) << "byte " << byte << " at " << at;
            std::string expected = text;
            for (char& c : expected) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            EXPECT_EQ(guid.Value().ToString(), expected) << "byte " << byte << " at " << at;
        }
    }
}

TEST(TvaGuid, ShortHexNumbersOfTheBracedFormArePadded) {
    const Optional<Guid> guid = Guid::Parse("{0x1,0x2,0x3,{0x4,0x5,0x6,0x7,0x8,0x9,0xa,0xb}}");
    ASSERT_TRUE(guid.OnSome());
    // 0x1 fills eight digits and 0x2 and 0x3 four each; of the eight bytes, 04 and 05 form the
    // fourth group and 06 to 0b the last.
    EXPECT_EQ(guid.Value().ToString(), "00000001-0002-0003-0405-060708090a0b");
}

// The written text is kept apart from the input because leading zeros are dropped: "00.02" parses
// to 0.2 and is written "0.2".
struct VersionCase {
    const char* text;
    Version version;
    const char* written;
};

TEST(TvaVersion, ParsesTwoToFourComponents) {
    const VersionCase cases[] = {
        {"0.5", Version(0, 5), "0.5"},
        {"0.4.1", Version(0, 4, 1), "0.4.1"},
        {"1.2.3.4", Version(1, 2, 3, 4), "1.2.3.4"},
        {"00.02", Version(0, 2), "0.2"},
        {"2147483647.0", Version(2147483647, 0), "2147483647.0"},
    };
    for (const auto& c : cases) {
        const Optional<Version> version = Version::ParseLenient(c.text);
        ASSERT_TRUE(version.OnSome()) << c.text;
        EXPECT_EQ(version.Value(), c.version) << c.text;
        EXPECT_EQ(version.Value().ToString(), c.written) << c.text;
    }
}

TEST(TvaVersion, RefusesOtherTexts) {
    const char* texts[] = {"", "5", "0.5.", ".5", "0..5", "1.2.3.4.5", "a.b", "0.x", "-1.0", "1.2147483648", "0,5"};
    for (const char* text : texts) EXPECT_TRUE(Version::ParseLenient(text).OnNone()) << text;
}

}  // namespace
}  // namespace Tessel::Vela::Tva
