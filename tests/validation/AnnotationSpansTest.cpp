// The scan that lets the decoder read a large document a batch of annotations at a time: it finds the
// top-level "annotations" array and cuts its items into batches at the commas between them, or finds
// nothing when the text is not of the plain shape it knows (the decoder then parses the whole text).
#include "validation/tva/detail/AnnotationSpans.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace Tessel::Vela::Tva::Detail {
namespace {

// Each test runs with the widest instruction set the processor has, with at most AVX2, and with the
// baseline one.
class AnnotationSpansTest : public testing::TestWithParam<SpanScanWidth> {};

TEST_P(AnnotationSpansTest, FindsTheItemsOfTheTopLevelArrayPastStringsAndNesting) {
    const std::string text = R"({"version":"0.5","blocks":[{"annotations":[1]}],"note":"a \"]\" and \\",)"
                             R"( "annotations" : [ {"id":"a","p":{"q":[1,{"r":"}"}]}} , {"id":"b"} ],"tail":null})";
    const auto spans = FindAnnotationSpans(text, 1, GetParam());
    ASSERT_TRUE(spans);
    EXPECT_EQ(spans->batches,
              (std::vector<std::string_view>{R"( {"id":"a","p":{"q":[1,{"r":"}"}]}} )", R"( {"id":"b"} )"}));
    EXPECT_EQ(text[spans->arrayBegin], '[');
    EXPECT_EQ(text[spans->arrayEnd - 1], ']');
    EXPECT_EQ(text.substr(spans->arrayEnd), R"(,"tail":null})");
}

// Items whose strings hold every character the scan follows, of every length, so that quotes,
// backslashes and brackets fall on every place of the blocks the scan reads at a time.
std::vector<std::string> AwkwardItems() {
    const std::string pieces[] = {"\"", "\\", "\\\"", "\\\\", "]", "}", "[{", ",", "\\u005d", "x"};
    std::vector<std::string> items;
    for (std::size_t i = 0; i < 300; ++i) {
        std::string name;
        for (std::size_t j = 0; j < i % 37; ++j) name += pieces[(i * 7 + j * 3) % std::size(pieces)];
        nlohmann::json item = {{"name", name}, {"nested", {{"list", {1, {{"k", name.substr(0, i % 5)}}, "]"}}}}};
        items.push_back(item.dump());
    }
    return items;
}

TEST_P(AnnotationSpansTest, CutsAtEveryItemWhenBatchesAreSmallest) {
    const std::vector<std::string> items = AwkwardItems();
    std::string text = R"({"version":"0.5","annotations":[)";
    for (std::size_t i = 0; i < items.size(); ++i) text += (i == 0 ? "" : ",") + items[i];
    text += "]}";
    const auto spans = FindAnnotationSpans(text, 1, GetParam());
    ASSERT_TRUE(spans);
    ASSERT_EQ(spans->batches.size(), items.size());
    for (std::size_t i = 0; i < items.size(); ++i) EXPECT_EQ(spans->batches[i], items[i]) << i;
    EXPECT_EQ(spans->commas, items.size() - 1);
    EXPECT_EQ(text.substr(spans->arrayEnd), "}");
}

TEST_P(AnnotationSpansTest, BatchesHoldWholeItemsOfAtLeastTheBatchSize) {
    const std::vector<std::string> items = AwkwardItems();
    std::string content;
    for (std::size_t i = 0; i < items.size(); ++i) content += (i == 0 ? "" : " ,\n") + items[i];
    const std::string text = R"({"annotations":[)" + content + R"(],"version":"0.5"})";
    for (const std::size_t batchBytes : {100, 1000, 5000, 1000000}) {
        const auto spans = FindAnnotationSpans(text, batchBytes, GetParam());
        ASSERT_TRUE(spans);
        std::string joined;
        for (std::size_t i = 0; i < spans->batches.size(); ++i) {
            const std::string_view batch = spans->batches[i];
            if (i + 1 < spans->batches.size()) {
                EXPECT_GE(batch.size(), batchBytes) << i;
            }
            EXPECT_TRUE(nlohmann::json::accept("[" + std::string(batch) + "]")) << batch;
            joined += (i == 0 ? "" : ",") + std::string(batch);
        }
        EXPECT_EQ(joined, content) << batchBytes;
        EXPECT_EQ(spans->commas, items.size() - 1) << batchBytes;
    }
}

TEST_P(AnnotationSpansTest, AnEmptyArrayIsOneEmptyBatch) {
    const auto spans = FindAnnotationSpans(R"({"annotations":[]})", 64, GetParam());
    ASSERT_TRUE(spans);
    EXPECT_EQ(spans->batches, std::vector<std::string_view>{""});
}

TEST_P(AnnotationSpansTest, TextsOfAnotherShapeAreLeftToTheWholeParse) {
    for (const std::string& text : {
             std::string(R"({"version":"0.5"})"),                      // no such array
             std::string(R"({"annotations":[1],"annotations":[2]})"),  // the key twice
             std::string(R"({"annot\u0061tions":[1]})"),               // spelled with an escape
             std::string(R"({"annotations":[{"a":1}])"),               // cut short
             std::string(R"({"annotations":[{"a":"]}"])"),             // a string left open
             std::string(R"([{"annotations":[1]}])"),                  // not an object
             std::string(R"({"x" 1,"annotations":[1]})"),              // no colon before it
             std::string(R"({"annotations":[{"a":1}}})"),              // closed by a brace
         })
        EXPECT_FALSE(FindAnnotationSpans(text, 64, GetParam())) << text;
}

INSTANTIATE_TEST_SUITE_P(Widths, AnnotationSpansTest,
                         testing::Values(SpanScanWidth::Widest, SpanScanWidth::Wide, SpanScanWidth::Baseline),
                         [](const testing::TestParamInfo<SpanScanWidth>& info) {
                             switch (info.param) {
                             case SpanScanWidth::Widest: return "Widest";
                             case SpanScanWidth::Wide: return "Wide";
                             case SpanScanWidth::Baseline: return "Baseline";
                             }
                             return "Unknown";
                         });

}  // namespace
}  // namespace Tessel::Vela::Tva::Detail
