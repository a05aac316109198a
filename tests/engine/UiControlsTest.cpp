// Rules of the UI controls that the toolbox's views rely on: refused operations on controls that
// cannot be operated, notification only on change, clamping, input filtering and limits.
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/ToggleGroup.h"
#include "engine/ui/Utf8.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace Tessel::Engine {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Each test gets its own fixture object, so its engine scope and objects do not carry over into
// the next test.
class UiControlsTest : public ::testing::Test {
protected:
    // Creates a new object with one component of type T and returns the component. Without a
    // parent the object becomes a root.
    template <typename T> T* Make(const std::string& name, GameObject* parent = nullptr) {
        return GameObject::Create(name, parent)->AddComponent<T>();
    }
    EngineScope engine;
};

// ---- Button ----

TEST_F(UiControlsTest, ButtonClickRaisesOnlyWhenOperable) {
    auto* button = Make<Button>("Save");
    int clicks = 0;
    button->onClick.Add([&] { ++clicks; });
    EXPECT_TRUE(button->Click());
    EXPECT_EQ(clicks, 1);

    // The three conditions are switched off one at a time and restored before the next, so each
    // refusal has a single cause.
    button->SetInteractable(false);
    EXPECT_FALSE(button->Click());
    button->SetInteractable(true);
    button->SetEnabled(false);
    EXPECT_FALSE(button->Click());
    button->SetEnabled(true);
    button->gameObject()->SetActive(false);
    EXPECT_FALSE(button->Click());
    // Still one: the refused clicks returned false and did not raise the event either.
    EXPECT_EQ(clicks, 1);
}

TEST_F(UiControlsTest, ButtonUnderInactiveParentCannotBePressed) {
    GameObject* panel = GameObject::Create("Panel");
    auto* button = Make<Button>("Ok", panel);
    int clicks = 0;
    button->onClick.Add([&] { ++clicks; });
    // The button's own active flag stays set. Its effective state follows the panel, so it works
    // again as soon as the panel does.
    panel->SetActive(false);
    EXPECT_FALSE(button->Click());
    panel->SetActive(true);
    EXPECT_TRUE(button->Click());
    EXPECT_EQ(clicks, 1);
}

// ---- Toggle ----

TEST_F(UiControlsTest, ToggleNotifiesOnlyOnChange) {
    auto* toggle = Make<Toggle>("SaveToggle");
    std::vector<bool> seen;
    toggle->onValueChanged.Add([&](bool on) { seen.push_back(on); });
    // A new toggle is off, so this call changes nothing and must not reach the listener.
    toggle->SetIsOn(false);  // unchanged
    toggle->SetIsOn(true);
    toggle->SetIsOn(true);  // unchanged
    // Turns the toggle off silently. The click below therefore turns it on again, and the listener
    // sees true twice with no false between.
    toggle->SetIsOnWithoutNotify(false);
    EXPECT_FALSE(toggle->isOn());
    EXPECT_TRUE(toggle->Click());
    EXPECT_THAT(seen, ElementsAre(true, true));
}

TEST_F(UiControlsTest, NonInteractableToggleRefusesClickButAcceptsCode) {
    auto* toggle = Make<Toggle>("T");
    // Being interactable guards the user's path, Click, while SetIsOn from code still works.
    toggle->SetInteractable(false);
    EXPECT_FALSE(toggle->Click());
    EXPECT_FALSE(toggle->isOn());
    toggle->SetIsOn(true);
    EXPECT_TRUE(toggle->isOn());
}

TEST_F(UiControlsTest, ToggleGroupKeepsAtMostOneOn) {
    auto* group = Make<ToggleGroup>("Group");
    auto* a = Make<Toggle>("A", group->gameObject());
    auto* b = Make<Toggle>("B", group->gameObject());
    auto* c = Make<Toggle>("C", group->gameObject());
    // Being a child of the group's object is not relied on here: each toggle joins through
    // SetGroup.
    for (auto* t : {a, b, c}) t->SetGroup(group);
    std::vector<std::string> events;
    for (auto* t : {a, b, c})
        t->onValueChanged.Add([&events, t](bool on) { events.push_back(t->name() + (on ? "+" : "-")); });

    a->SetIsOn(true);
    b->SetIsOn(true);
    EXPECT_FALSE(a->isOn());
    EXPECT_TRUE(b->isOn());
    EXPECT_THAT(group->ActiveToggles(), ElementsAre(b));
    // Turning B on first switches A off, and A reports before B does. A listener that hears B+ has
    // already heard that A is off.
    EXPECT_THAT(events, ElementsAre("A+", "A-", "B+"));

    // Without allowSwitchOff the user cannot leave the group empty.
    EXPECT_TRUE(b->Click());
    // Click returned true although nothing changed: the result tells that the toggle could be
    // operated, not that its state flipped.
    EXPECT_TRUE(b->isOn());
    // Set after the toggles have joined, and it counts from the next click on.
    group->allowSwitchOff = true;
    EXPECT_TRUE(b->Click());
    EXPECT_FALSE(group->AnyTogglesOn());
}

TEST_F(UiControlsTest, DestroyedToggleLeavesItsGroup) {
    auto* group = Make<ToggleGroup>("Group");
    auto* a = Make<Toggle>("A");
    auto* b = Make<Toggle>("B");
    a->SetGroup(group);
    b->SetGroup(group);
    // Both toggles are roots here, so it is the toggle's own destruction that must remove it from
    // the group. A pointer left in the list would dangle when B is switched on below.
    DestroyImmediate(a->gameObject());
    EXPECT_THAT(group->Toggles(), ElementsAre(b));
    b->SetIsOn(true);
    EXPECT_TRUE(b->isOn());
}

// ---- Slider ----

TEST_F(UiControlsTest, SliderClampsAndRounds) {
    // Each row gives the limits, the whole-number switch, the input and the result. With whole
    // numbers in 0..10, 3.6 rounds to 4 and 11.2 ends at the limit 10. NaN compares false with
    // both limits, so it needs a rule of its own and ends at 0 here. Equal limits leave one
    // possible value.
    const struct {
        float min, max;
        bool whole;
        float input, expected;
    } cases[] = {
        {0, 1, false, 0.25f, 0.25f}, {0, 1, false, -3, 0},   {0, 1, false, 7, 1},
        {0, 10, true, 3.4f, 3},      {0, 10, true, 3.6f, 4}, {0, 10, true, 11.2f, 10},
        {-5, 5, false, -5.5f, -5},   {0, 1, false, NAN, 0},  {2, 2, false, 9, 2},
    };
    for (const auto& c : cases) {
        auto* slider = Make<Slider>("S");
        slider->SetMinValue(c.min);
        slider->SetMaxValue(c.max);
        slider->SetWholeNumbers(c.whole);
        // The value comes last, so that it passes through both limits and the rounding rule
        // already in place.
        slider->SetValue(c.input);
        // Exact comparison works because the result is the input itself, a limit or a whole
        // number. The message names the row that failed.
        EXPECT_EQ(slider->value(), c.expected) << c.min << ".." << c.max << " whole=" << c.whole << " in=" << c.input;
    }
}

TEST_F(UiControlsTest, SliderNotifiesOnChangeIncludingReclampByNewLimits) {
    auto* slider = Make<Slider>("Alpha");
    slider->SetMaxValue(10);
    std::vector<float> seen;
    slider->onValueChanged.Add([&](float v) { seen.push_back(v); });
    slider->SetValue(8);
    slider->SetValue(8);
    slider->SetValue(20);  // clamps to 10
    // The value 10 no longer fits, so the new limit pulls it to 5 and the listener is told, though
    // nobody set a value.
    slider->SetMaxValue(5);
    slider->SetValueWithoutNotify(1);
    EXPECT_THAT(seen, ElementsAre(8, 10, 5));
    EXPECT_EQ(slider->value(), 1);
    // The value 1 in the range 0..5 is one fifth of the way.
    EXPECT_FLOAT_EQ(slider->normalizedValue(), 0.2f);
}

TEST_F(UiControlsTest, SliderDragRefusedWhenNotInteractable) {
    auto* slider = Make<Slider>("S");
    slider->SetInteractable(false);
    // Drag is the user's path and reports the refusal through its result; the value must stay
    // where it was.
    EXPECT_FALSE(slider->Drag(0.7f));
    EXPECT_EQ(slider->value(), 0);
    slider->SetInteractable(true);
    EXPECT_TRUE(slider->Drag(0.7f));
    EXPECT_FLOAT_EQ(slider->value(), 0.7f);
}

// ---- Dropdown ----

TEST_F(UiControlsTest, DropdownKeepsValueInsideOptionsAndShowsCaption) {
    auto* dropdown = Make<Dropdown>("AREngineDropdown");
    auto* caption = Make<Text>("Label", dropdown->gameObject());
    dropdown->captionText = caption;
    std::vector<int> seen;
    dropdown->onValueChanged.Add([&](int v) { seen.push_back(v); });

    dropdown->SetValue(3);  // no options: stays 0
    EXPECT_EQ(dropdown->value(), 0);
    EXPECT_EQ(caption->text(), "");
    // The value stays 0, so no event is raised, but option 0 now exists and the caption must be
    // refreshed.
    dropdown->AddOptions({"Auto", "ARCore", "AREngine"});
    EXPECT_EQ(caption->text(), "Auto");
    // Values past the end go to the last index: with three options, 7 becomes 2. Below, -1 becomes
    // 0 in the same way.
    dropdown->SetValue(7);
    EXPECT_EQ(dropdown->value(), 2);
    EXPECT_EQ(caption->text(), "AREngine");
    dropdown->SetValue(-1);
    EXPECT_EQ(dropdown->value(), 0);
    // The index 0 is still valid, so the listener hears nothing, while the caption changes because
    // the option behind the index did.
    dropdown->SetOptions({{"Only", nullptr}});
    EXPECT_EQ(caption->text(), "Only");
    // Reports the clamped values, 2 and 0, and not the requested 7 and -1.
    EXPECT_THAT(seen, ElementsAre(2, 0));
}

TEST_F(UiControlsTest, DropdownChooseRefusedWhenNotInteractable) {
    auto* dropdown = Make<Dropdown>("D");
    dropdown->AddOptions({"a", "b"});
    dropdown->SetInteractable(false);
    EXPECT_FALSE(dropdown->Choose(1));
    EXPECT_EQ(dropdown->value(), 0);
}

// ---- InputField ----

TEST_F(UiControlsTest, InputFieldContentTypesFilterCharacters) {
    // Some filters depend on what is already in the field. A minus sign counts at the start alone,
    // so "-12-3a4" gives "-1234". The second decimal point goes, so "-1.5.2" gives "-1.52". A name
    // loses its leading space and repeated spaces or apostrophes, and an address keeps one @ and
    // no two dots in a row.
    const struct {
        ContentType type;
        std::string typed;
        std::string expected;
    } cases[] = {
        {ContentType::Standard, "a b-1.\u4e2d", "a b-1.\u4e2d"},
        {ContentType::IntegerNumber, "-12-3a4", "-1234"},
        {ContentType::IntegerNumber, "5-", "5"},
        {ContentType::DecimalNumber, "-1.5.2", "-1.52"},
        {ContentType::Alphanumeric, "ab_C 9!", "abC9"},
        {ContentType::Pin, "12a34", "1234"},
        {ContentType::Name, " Ann  O''Neil", "Ann O'Neil"},
        {ContentType::EmailAddress, "a@b@c..d e", "a@bc.de"},
    };
    for (const auto& c : cases) {
        auto* field = Make<InputField>("Field");
        field->SetContentType(c.type);
        // True means that the field accepted typing, even when the filter drops some of the
        // characters.
        EXPECT_TRUE(field->TypeText(c.typed));
        EXPECT_EQ(field->text(), c.expected) << c.typed;
        // Text set by code passes the same filter.
        field->SetText(c.typed);
        // Setting text replaces what typing left there, so the expected string appears once and
        // not twice.
        EXPECT_EQ(field->text(), c.expected) << c.typed;
    }
}

TEST_F(UiControlsTest, InputFieldCharacterLimitCountsCharactersNotBytes) {
    auto* field = Make<InputField>("TfsFilename");
    field->SetCharacterLimit(4);
    // Six characters of three bytes each in UTF-8. The limit keeps the first four, which are 12
    // bytes; a limit on bytes would cut in the middle of the second character.
    field->TypeText("\u5730\u56fe\u6d4b\u8bd5\u6587\u4ef6");
    EXPECT_EQ(field->text(), "\u5730\u56fe\u6d4b\u8bd5");
    EXPECT_EQ(Utf8::Length(field->text()), 4u);
    field->TypeText("x");
    EXPECT_EQ(field->text(), "\u5730\u56fe\u6d4b\u8bd5");
    field->SetCharacterLimit(2);  // a lower limit cuts the existing text
    EXPECT_EQ(field->text(), "\u5730\u56fe");
}

TEST_F(UiControlsTest, InputFieldCustomValidatorSeesTextAndPosition) {
    auto* field = Make<InputField>("Field");
    std::vector<int> positions;
    // Called for each typed character with the position it would take. The returned character is
    // stored in its place, and 0 drops it.
    field->onValidateInput = [&](const std::string&, int position, char32_t c) -> char32_t {
        positions.push_back(position);
        if (c == ' ') return '_';
        return c == '/' ? 0 : c;
    };
    field->TypeText("a b/c");
    EXPECT_EQ(field->text(), "a_bc");
    // The slash is offered at position 3 and dropped, so the text does not grow and the c that
    // follows is offered at 3 again.
    EXPECT_THAT(positions, ElementsAre(0, 1, 2, 3, 3));
}

TEST_F(UiControlsTest, SingleLineFieldDropsLineBreaks) {
    auto* field = Make<InputField>("Field");
    field->SetText("one\ntwo\r");
    EXPECT_EQ(field->text(), "onetwo");
    // Changes what later calls accept. The line break removed above does not come back, so the
    // text is set again.
    field->multiLine = true;
    field->SetText("one\ntwo");
    EXPECT_EQ(field->text(), "one\ntwo");
}

TEST_F(UiControlsTest, ReadOnlyFieldRefusesTypingButNotCode) {
    auto* field = Make<InputField>("Field");
    field->SetText("fixed");
    field->readOnly = true;
    EXPECT_FALSE(field->TypeText("more"));
    // Deleting counts as typing, so a read-only field refuses it as well.
    EXPECT_FALSE(field->Backspace());
    EXPECT_EQ(field->text(), "fixed");
    field->SetText("changed");
    EXPECT_EQ(field->text(), "changed");
    // Cleared first, so that the next refusal comes from the interactable flag alone.
    field->readOnly = false;
    field->SetInteractable(false);
    EXPECT_FALSE(field->TypeText("x"));
}

TEST_F(UiControlsTest, InputFieldEventsAndLabels) {
    auto* field = Make<InputField>("Field");
    auto* label = Make<Text>("Text", field->gameObject());
    auto* hint = Make<Text>("Placeholder", field->gameObject());
    field->textComponent = label;
    field->placeholder = hint;
    std::vector<std::string> changes, ends;
    field->onValueChanged.Add([&](const std::string& t) { changes.push_back(t); });
    field->onEndEdit.Add([&](const std::string& t) { ends.push_back(t); });

    field->SetContentType(ContentType::Password);
    // One call gives one change event for the whole string, not one for each character.
    field->TypeText("s3\u00e9");
    // Removes the whole last character, which takes two bytes in UTF-8. Removing a single byte
    // would leave a broken sequence.
    field->Backspace();
    field->TypeText("");  // accepted, nothing changes
    // Labels show one star for each remaining character, while the listeners below still receive
    // the real text.
    EXPECT_EQ(label->text(), "**");
    EXPECT_EQ(field->displayText(), "**");
    EXPECT_FALSE(hint->enabled());
    // Nothing above opens the field explicitly: typing has started the edit that ends here, and
    // the end event carries the final text.
    field->DeactivateInputField();
    field->DeactivateInputField();  // not editing any more: no second end
    EXPECT_THAT(changes, ElementsAre("s3\u00e9", "s3"));
    EXPECT_THAT(ends, ElementsAre("s3"));
    // Emptying the field from code also brings the placeholder back, without any editing.
    field->SetText("");
    EXPECT_TRUE(hint->enabled());
}

// ---- Text and UTF-8 ----

TEST_F(UiControlsTest, RichTextTagsAreKeptInTextAndStrippedForReading) {
    auto* text = Make<Text>("Status");
    // The bracket in "a<b" starts no complete tag before the next bracket, so it stays as plain
    // text, while the tag with an attribute at the end is removed.
    text->SetText("<size=40><color=#FF0000>[FAIL]</color></size> a<b and <quad x=1>");
    EXPECT_EQ(text->text(), "<size=40><color=#FF0000>[FAIL]</color></size> a<b and <quad x=1>");
    EXPECT_EQ(text->PlainText(), "[FAIL] a<b and ");
    // With rich text off, the tags are ordinary characters and reading must return them.
    text->supportRichText = false;
    EXPECT_EQ(text->PlainText(), text->text());
}

// Needs no engine, so it does not use the fixture. Decoding gives one replacement character for
// each byte it cannot use, not one for the whole sequence: a three-byte character cut after two
// bytes gives two. The literal with \xff is split because a hex escape would otherwise take the
// following a as another digit.
TEST(Utf8Test, MalformedBytesBecomeReplacementCharacters) {
    const struct {
        std::string bytes;
        std::vector<char32_t> expected;
    } cases[] = {
        {"a\xc3\xa9", {'a', 0xE9}},
        {"\xe4\xb8\xad", {0x4E2D}},
        {"\xf0\x9f\x98\x80", {0x1F600}},
        {"\xff"
         "a",
         {0xFFFD, 'a'}},
        {"\xe4\xb8", {0xFFFD, 0xFFFD}},
        {"\xc0\xaf", {0xFFFD, 0xFFFD}},              // overlong
        {"\xed\xa0\x80", {0xFFFD, 0xFFFD, 0xFFFD}},  // surrogate
    };
    for (const auto& c : cases) EXPECT_EQ(Utf8::Decode(c.bytes), c.expected);
    // Sequences of one, two, three and four bytes must come back unchanged. This holds for
    // well-formed input; replaced bytes cannot be restored.
    EXPECT_EQ(Utf8::Encode(Utf8::Decode("a\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80")),
              "a\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80");
}

}  // namespace
}  // namespace Tessel::Engine
