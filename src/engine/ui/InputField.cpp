/*
 * Holds the text of an input field and lets new characters in through one filter. Typing filters
 * what is added to the current text, while SetText filters the whole value from an empty start;
 * both end in Apply, which enforces the limit, stores the text, updates the labels and then raises
 * onValueChanged if the text differs. Backspace and a new limit go straight to Apply. Read-only
 * and interactable checks guard the user operations, not the setters.
 */
#include "engine/ui/InputField.h"

#include "engine/ui/Text.h"
#include "engine/ui/Utf8.h"

#include <string_view>

namespace Tessel::Engine {

namespace {

bool IsAsciiLetter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char32_t c) { return c >= '0' && c <= '9'; }
bool Contains(const std::vector<char32_t>& text, char32_t c) {
    for (const char32_t existing : text)
        if (existing == c) return true;
    return false;
}

// The rule of a character validation: the character to insert at `position`, or 0 to refuse it.
char32_t ValidateByRule(CharacterValidation rule, const std::vector<char32_t>& text, std::size_t position, char32_t c) {
    switch (rule) {
    case CharacterValidation::None: return c;
    case CharacterValidation::Integer:
        if (IsDigit(c)) return c;
        // A minus is accepted only as the first character, so a lone "-" is a valid intermediate
        // text while a number is being typed.
        if (c == '-' && position == 0 && !Contains(text, '-')) return c;
        return 0;
    case CharacterValidation::Decimal:
        if (IsDigit(c)) return c;
        if (c == '-' && position == 0 && !Contains(text, '-')) return c;
        if (c == '.' && !Contains(text, '.')) return c;
        return 0;
    case CharacterValidation::Alphanumeric: return IsAsciiLetter(c) || IsDigit(c) ? c : 0;
    case CharacterValidation::Name: {
        // Letters of any script; single spaces and apostrophes between words.
        const char32_t previous = position > 0 ? text[position - 1] : 0;
        // Every code point from 0x80 up passes, without a check that it is a letter.
        if (IsAsciiLetter(c) || c >= 0x80) return c;
        // A separator needs a preceding character that is not itself a separator: "O'Neil" passes,
        // but a leading space or the second of two spaces is refused.
        if ((c == ' ' || c == '\'') && position > 0 && previous != ' ' && previous != '\'') return c;
        return 0;
    }
    case CharacterValidation::EmailAddress: {
        if (IsAsciiLetter(c) || IsDigit(c)) return c;
        if (c == '@') return Contains(text, '@') ? 0 : c;
        if (c == '.') {
            const char32_t previous = position > 0 ? text[position - 1] : 0;
            // A dot may neither start the text nor follow another dot, so "a..b" becomes "a.b".
            return position > 0 && previous != '.' ? c : 0;
        }
        static constexpr std::u32string_view specials = U"!#$%&'*+-/=?^_`{|}~";
        return specials.find(c) != std::u32string_view::npos ? c : 0;
    }
    }
    return c;
}

}  // namespace

void InputField::SetCharacterLimit(int value) {
    limit = value > 0 ? value : 0;
    // Cuts the stored text only; it is not run through the content rule again. A cut counts as a
    // change and raises onValueChanged.
    Apply(content, true);  // an existing text longer than the new limit is cut
}

void InputField::SetContentType(ContentType value) {
    // The labels are refreshed because the new type may mask or unmask the text. The content
    // itself stays as it is.
    type = value;
    RefreshLabels();
}

CharacterValidation InputField::characterValidation() const {
    switch (type) {
    case ContentType::IntegerNumber:
    case ContentType::Pin: return CharacterValidation::Integer;
    case ContentType::DecimalNumber: return CharacterValidation::Decimal;
    case ContentType::Alphanumeric: return CharacterValidation::Alphanumeric;
    case ContentType::Name: return CharacterValidation::Name;
    case ContentType::EmailAddress: return CharacterValidation::EmailAddress;
    default: return CharacterValidation::None;
    }
}

// Returns the existing text plus the accepted characters; the existing part is not checked again.
std::string InputField::Filter(std::string_view existing, std::string_view added) const {
    std::vector<char32_t> result = Utf8::Decode(existing);
    const CharacterValidation rule = characterValidation();
    for (char32_t c : Utf8::Decode(added)) {
        // Tested before each character, so refused ones use up no room: with limit 3 and the
        // integer rule, "12" plus "a34" drops the a, takes the 3 and stops at "123".
        if (limit > 0 && result.size() >= static_cast<std::size_t>(limit)) break;
        // Line breaks are dropped before validation, so the callback of a single-line field is not
        // given them.
        if (!multiLine && (c == '\n' || c == '\r')) continue;
        // The callback replaces the built-in rule entirely and may return a different character,
        // which is then the one inserted.
        if (onValidateInput)
            c = onValidateInput(Utf8::Encode(result), static_cast<int>(result.size()), c);
        else
            c = ValidateByRule(rule, result, result.size(), c);
        if (c != 0) result.push_back(c);
    }
    return Utf8::Encode(result);
}

void InputField::Apply(std::string next, bool notify) {
    if (limit > 0) {
        auto points = Utf8::Decode(next);
        if (points.size() > static_cast<std::size_t>(limit)) {
            // Cuts whole code points, not bytes, so a multi-byte character is never split.
            points.resize(static_cast<std::size_t>(limit));
            next = Utf8::Encode(points);
        }
    }
    // Must be compared before the move, which replaces the old content.
    const bool changed = next != content;
    content = std::move(next);
    RefreshLabels();
    if (changed && notify) onValueChanged.Raise(content);
}

void InputField::SetText(std::string_view value) { Apply(Filter({}, value), true); }
void InputField::SetTextWithoutNotify(std::string_view value) { Apply(Filter({}, value), false); }

std::string InputField::displayText() const {
    if (!isMasked()) return content;
    return std::string(Utf8::Length(content), '*');
}

bool InputField::TypeText(std::string_view typed) {
    if (readOnly || !IsInteractable()) return false;
    // Accepted typing gives focus even if the filter then drops every character.
    focused = true;
    Apply(Filter(content, typed), true);
    return true;
}

bool InputField::Backspace() {
    if (readOnly || !IsInteractable()) return false;
    focused = true;
    auto points = Utf8::Decode(content);
    // Removes one code point; on an empty text nothing changes and no change event follows, yet
    // the call still returns true.
    if (!points.empty()) points.pop_back();
    Apply(Utf8::Encode(points), true);
    return true;
}

void InputField::ActivateInputField() {
    if (IsInteractable()) focused = true;
}

void InputField::DeactivateInputField() {
    // Without focus there is no edit to end, so a repeated call raises nothing. EndEdit has no
    // such test and raises onEndEdit each time.
    if (!focused) return;
    focused = false;
    onEndEdit.Raise(content);
}

void InputField::EndEdit() {
    focused = false;
    onEndEdit.Raise(content);
}

void InputField::RefreshLabels() {
    if (auto* label = textComponent.Get()) label->SetText(displayText());
    if (auto* hint = placeholder.Get()) hint->SetEnabled(content.empty());
}

}  // namespace Tessel::Engine
