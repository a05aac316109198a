#include "desktop/ui/TextLayout.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace Tessel::Engine;
using namespace Tessel::Engine::Desktop;

// Every character is as wide as half its size (a wide character a whole size), so positions are exact.
FontMetrics Monospace() {
    FontMetrics metrics;
    metrics.advance = [](char32_t code, float size) { return IsWideBreakable(code) ? size : size / 2; };
    // Both values are fractions of the character size: at size 10 the baseline lies 8 below the
    // top of the line, and the next line starts 10 below this one.
    metrics.ascent = 0.8f;
    metrics.lineHeight = 1.0f;
    return metrics;
}

std::u32string Codes(const TextBlock& block) {
    std::u32string codes;
    for (const auto& glyph : block.glyphs) codes += glyph.code;
    return codes;
}

TEST(RichText, SizeAndColourTagsApplyUntilTheirClosingTag) {
    const TextStyle base{20, Color::White(), false, false};
    // The tags overlap instead of nesting, so size and colour must be tracked apart: c has both, d
    // has only the red and e has neither.
    const auto chars = ParseRichText("a<size=40>b<color=#FF000080>c</size>d</color>e", base, true);
    ASSERT_EQ(chars.size(), 5u);
    EXPECT_EQ(chars[0].style.size, 20);
    EXPECT_EQ(chars[1].style.size, 40);
    EXPECT_EQ(chars[2].style.size, 40);
    EXPECT_EQ(chars[2].style.color.r, 1.0f);
    EXPECT_NEAR(chars[2].style.color.a, 128 / 255.0f, 1e-6);
    EXPECT_EQ(chars[3].style.size, 20);  // </size> closed the size, not the colour
    EXPECT_EQ(chars[3].style.color.g, 0.0f);
    EXPECT_EQ(chars[4].style.color, Color::White());  // </color> restored the base colour
}

TEST(RichText, UnknownTagsStayTextAndPlainModeKeepsEveryTag) {
    const TextStyle base;
    std::u32string kept;
    for (const auto& c : ParseRichText("<x>1<b>2</b>", base, true)) kept += c.code;
    // The unknown tag comes through as three literal characters, while the known pair around the 2
    // is consumed.
    EXPECT_EQ(kept, U"<x>12");
    std::u32string plain;
    for (const auto& c : ParseRichText("<b>2</b>", base, false)) plain += c.code;
    EXPECT_EQ(plain, U"<b>2</b>");
    const auto bold = ParseRichText("<b>2</b>3", base, true);
    ASSERT_EQ(bold.size(), 2u);
    EXPECT_TRUE(bold[0].style.bold);
    EXPECT_FALSE(bold[1].style.bold);
}

TEST(RichText, ColourValuesInHexAndByName) {
    EXPECT_EQ(ParseColorValue("#00FF00"), (Color{0, 1, 0, 1}));
    EXPECT_EQ(ParseColorValue("#fff"), (Color{1, 1, 1, 1}));
    EXPECT_EQ(ParseColorValue("red"), (Color{1, 0, 0, 1}));
    EXPECT_EQ(ParseColorValue("Yellow"), (Color{1, 1, 0, 1}));
    // A bad value gives an empty result, not a default colour. Five digits fit no accepted length,
    // G is no hex digit, and a name must match as a whole word.
    EXPECT_FALSE(ParseColorValue("#12345"));
    EXPECT_FALSE(ParseColorValue("#GG0000"));
    EXPECT_FALSE(ParseColorValue("reddish"));
}

TEST(TextLayout, WrapsAtSpacesAndSplitsWordsLongerThanTheLine) {
    const TextStyle base{10, Color::White(), false, false};
    LayoutOptions options;
    options.box = {47, 100};  // nine characters of 5 units fit
    const TextBlock block = LayoutText(ParseRichText("hello big world", base, false), options, Monospace());
    ASSERT_EQ(block.lineCount, 2);
    EXPECT_EQ(Codes(block), U"hellobigworld");
    // The index is 5 because the space has no glyph, yet x is 6 * 5 = 30 because the space still
    // moved the position on.
    EXPECT_EQ(block.glyphs[5].position, (glm::vec2{30, 0}));    // 'b' stays on the first line
    EXPECT_EQ(block.glyphs[8].position, (glm::vec2{0, 10}));    // 'w' begins the second
    EXPECT_EQ(block.glyphs[12].position, (glm::vec2{20, 10}));  // 'd'
    EXPECT_EQ(block.size, (glm::vec2{45, 20}));                 // the trailing space does not count

    // Two letters of 5 units fit in 12, so the word is cut into ab, cd and ef.
    options.box = {12, 100};
    const TextBlock split = LayoutText(ParseRichText("abcdef", base, false), options, Monospace());
    ASSERT_EQ(split.lineCount, 3);
    EXPECT_EQ(split.glyphs[2].position, (glm::vec2{0, 10}));
    EXPECT_EQ(split.glyphs[5].position, (glm::vec2{5, 20}));
}

// A long address breaks after its last separator that fits; a space on the line still wins.
TEST(TextLayout, ALongAddressWrapsAtItsSeparatorsNotInsideAName) {
    const TextStyle base{10, Color::White(), false, false};
    LayoutOptions options;
    options.box = {62, 100};  // twelve characters fit
    const auto lines = [&](std::string_view text) {
        const TextBlock block = LayoutText(ParseRichText(text, base, false), options, Monospace());
        std::vector<std::u32string> result;
        for (const auto& glyph : block.glyphs) {
            const auto row = static_cast<std::size_t>(glyph.position.y / 10);
            if (result.size() <= row) result.resize(row + 1);
            result[row] += glyph.code;
        }
        return result;
    };
    EXPECT_EQ(lines("https://cls.vela.example/v3/localize"),
              (std::vector<std::u32string>{U"https://cls.", U"vela.", U"example/v3/", U"localize"}));
    EXPECT_EQ(lines("at 0.12, 3.45 m"), (std::vector<std::u32string>{U"at0.12,", U"3.45m"}));  // no glyph for a space
    EXPECT_EQ(lines("abcdefghijklmnop"), (std::vector<std::u32string>{U"abcdefghijkl", U"mnop"}));
}

TEST(TextLayout, BreaksBetweenChineseCharactersAndAtNewlines) {
    const TextStyle base{10, Color::White(), false, false};
    LayoutOptions options;
    options.box = {30, 100};
    const TextBlock block = LayoutText(ParseRichText("帧流录制工具\n地图", base, false), options, Monospace());
    // Three characters of 10 units fill the 30 exactly and still fit. The newline after the full
    // second line adds no empty line.
    ASSERT_EQ(block.lineCount, 3);
    EXPECT_EQ(block.glyphs[3].position, (glm::vec2{0, 10}));  // 制 begins the second line
    EXPECT_EQ(block.glyphs[6].position, (glm::vec2{0, 20}));  // 地 after the line break
    EXPECT_EQ(block.size.x, 30.0f);
}

TEST(TextLayout, AlignsLinesInTheBox) {
    const TextStyle base{10, Color::White(), false, false};
    LayoutOptions options;
    options.box = {100, 50};
    options.alignment = TextAnchor::MiddleCenter;
    const auto chars = ParseRichText("abcd", base, false);  // 20 wide, 10 tall
    const TextBlock centred = LayoutText(chars, options, Monospace());
    // Half of the free space on each axis: (100 - 20) / 2 = 40 and (50 - 10) / 2 = 20.
    EXPECT_EQ(centred.glyphs[0].position, (glm::vec2{40, 20}));
    options.alignment = TextAnchor::LowerRight;
    const TextBlock lower = LayoutText(chars, options, Monospace());
    EXPECT_EQ(lower.glyphs[0].position, (glm::vec2{80, 40}));
    options.alignment = TextAnchor::UpperLeft;
    options.wrap = false;
    options.box = {5, 5};
    const TextBlock unwrapped = LayoutText(chars, options, Monospace());
    EXPECT_EQ(unwrapped.lineCount, 1);
    // With wrapping off the line runs past the 5-unit box, so the fourth letter sits at 3 * 5.
    EXPECT_EQ(unwrapped.glyphs[3].position.x, 15.0f);
}

TEST(TextLayout, MixedSizesShareTheBaseline) {
    const TextStyle base{10, Color::White(), false, false};
    LayoutOptions options;
    options.box = {200, 100};
    const TextBlock block = LayoutText(ParseRichText("a<size=30>B</size>", base, true), options, Monospace());
    ASSERT_EQ(block.glyphs.size(), 2u);
    // Baseline at 0.8 * 30 = 24: the small glyph's top is 0.8 * 10 above it.
    EXPECT_FLOAT_EQ(block.glyphs[0].position.y, 24 - 8);
    EXPECT_FLOAT_EQ(block.glyphs[1].position.y, 0);
    EXPECT_FLOAT_EQ(block.glyphs[1].position.x, 5);
    EXPECT_FLOAT_EQ(block.size.y, 30);
}

}  // namespace
