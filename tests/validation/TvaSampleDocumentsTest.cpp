// The sample documents in data/tva: canonical form, round trip, and what their readme describes.
#include "TvaTestHelpers.h"

#include "validation/tva/TvaV0_3.h"
#include "validation/tva/TvaV0_4.h"
#include "validation/tva/TvaV0_5.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace Tessel::Vela::Tva {
namespace {

using Testing::DecodeAs;

// Reads the sample documents from the source tree and runs them through the decoder and encoder.
// One parameterised test takes a file name per version and demands output identical to the file,
// character for character. A second test decodes the 0.5 sample into its typed record and checks
// single fields, so a change to that file can require a change here.
std::string SamplePath(const char* name) { return std::string(VELA_SOURCE_DIR) + "/data/tva/" + name; }

// Binary mode keeps line ends as stored, which the exact comparison with the encoder's text needs.
// A file that cannot be opened gives an empty string, which the sample test catches before
// decoding.
std::string ReadText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

class TvaSample : public ::testing::TestWithParam<const char*> {};

// Each sample is exactly what the encoder writes, and reading it back changes nothing.
TEST_P(TvaSample, IsInCanonicalFormAndRoundTrips) {
    const std::string text = ReadText(SamplePath(GetParam()));
    ASSERT_FALSE(text.empty());
    const auto tva = TvaDecoder::Decode(text);
    EXPECT_EQ(TvaEncoder::Encode(*tva), text);
    // Decodes the encoder's own output, so a value lost on a second pass shows up as well.
    const auto again = TvaDecoder::Decode(TvaEncoder::Encode(*tva));
    EXPECT_EQ(TvaEncoder::Encode(*again), text);
}

// Each file name becomes a separate test; a further sample is covered only once it is listed here.
INSTANTIATE_TEST_SUITE_P(Versions, TvaSample,
                         ::testing::Values("sample_v0_3.json", "sample_v0_4.json", "sample_v0_5.json"));

TEST(TvaSampleDocuments, Version05HoldsWhatItsReadmeDescribes) {
    const auto tva = DecodeAs<v0_5::Tva>(ReadText(SamplePath("sample_v0_5.json")));
    ASSERT_EQ(tva->blocks.size(), 2u);
    EXPECT_TRUE(tva->blocks[0].location.OnSome());
    EXPECT_FALSE(tva->blocks[0].keepTransform);
    EXPECT_TRUE(tva->blocks[1].location.OnNone());
    EXPECT_TRUE(tva->blocks[1].keepTransform);
    // The sizes are asserted first because the indexing below, up to element 5, does no bounds
    // check.
    ASSERT_EQ(tva->annotations.size(), 6u);
    EXPECT_EQ(std::get<v0_5::Node>(tva->annotations[0]).Name().Value(), "\u5165\u53e3");
    EXPECT_TRUE(std::get<v0_5::Node>(tva->annotations[3]).Name().OnNone());
    const auto& route = std::get<v0_5::Relationship>(tva->annotations[4]);
    EXPECT_EQ(route.Category().Value(), "route");
    EXPECT_FALSE(route.IsDirected());
    EXPECT_EQ(route.GetProperty<double>("weight").Value(), 2.5);
    // Members refer to annotations by id: the route's first member is the node at index 1.
    EXPECT_EQ(route.members[0], std::get<v0_5::Node>(tva->annotations[1]).id);
    EXPECT_EQ(std::get<v0_5::Relationship>(tva->annotations[5]).Category().Value(), "network");
}

}  // namespace
}  // namespace Tessel::Vela::Tva
