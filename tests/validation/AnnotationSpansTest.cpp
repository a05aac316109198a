// The scan that lets the decoder read a large document one annotation at a time: it finds the
// items of the top-level "annotations" array, or nothing when the text is not of the plain shape it
// knows (the decoder then parses the whole text).
#include "validation/tva/detail/AnnotationSpans.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Tessel::Vela::Tva::Detail {
namespace {

TEST(AnnotationSpansTest, FindsTheItemsOfTheTopLevelArrayPastStringsAndNesting) {
    const std::string text = R"({"version":"0.5","blocks":[{"annotations":[1]}],"note":"a \"]\" and \\",)"
                             R"( "annotations" : [ {"id":"a","p":{"q":[1,{"r":"}"}]}} , {"id":"b"} ],"tail":null})";
    const auto spans = FindAnnotationSpans(text);
    ASSERT_TRUE(spans);
    EXPECT_EQ(spans->items, (std::vector<std::string_view>{R"({"id":"a","p":{"q":[1,{"r":"}"}]}})", R"({"id":"b"})"}));
    EXPECT_EQ(text[spans->arrayBegin], '[');
    EXPECT_EQ(text[spans->arrayEnd - 1], ']');
    EXPECT_EQ(text.substr(spans->arrayEnd), R"(,"tail":null})");
}

TEST(AnnotationSpansTest, AnEmptyArrayHasNoItems) {
    const auto spans = FindAnnotationSpans(R"({"annotations":[]})");
    ASSERT_TRUE(spans);
    EXPECT_TRUE(spans->items.empty());
}

TEST(AnnotationSpansTest, TextsOfAnotherShapeAreLeftToTheWholeParse) {
    for (const std::string& text : {
             std::string(R"({"version":"0.5"})"),                      // no such array
             std::string(R"({"annotations":[1],"annotations":[2]})"),  // the key twice
             std::string(R"({"annot\u0061tions":[1]})"),               // spelled with an escape
             std::string(R"({"annotations":[1 2]})"),                  // no comma between items
             std::string(R"({"annotations":[{"a":1}])"),               // cut short
             std::string(R"([{"annotations":[1]}])"),                  // not an object
             std::string(R"({"annotations":[,]})"),                    // an empty item
         })
        EXPECT_FALSE(FindAnnotationSpans(text)) << text;
}

}  // namespace
}  // namespace Tessel::Vela::Tva::Detail
