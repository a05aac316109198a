// InputField: an editable one-line (or multi-line) text. Every text that enters the field — typed by
// the user (TypeText) or set by code (SetText) — passes the same filter, one character at a time:
// the custom validation callback when one is set, otherwise the rule of the content type (integer,
// decimal, alphanumeric, name, e-mail, pin); then the character limit (in characters, not bytes) and,
// for a single-line field, the removal of line breaks. onValueChanged(text) is raised when the text
// changed; onEndEdit(text) when editing ends. User operations are refused when the field is read-only
// or not interactable. A password or pin field shows one '*' per character (displayText); its
// plain text never appears in dumps.
//
// Ownership: a component of its object; the labels are weak references. Thread affinity: main thread.
#pragma once

#include "engine/scene/Event.h"
#include "engine/scene/Ref.h"
#include "engine/ui/Selectable.h"

#include <functional>
#include <string>
#include <string_view>

namespace Tessel::Engine {

class Text;

enum class ContentType {
    Standard,
    Autocorrected,
    IntegerNumber,
    DecimalNumber,
    Alphanumeric,
    Name,
    EmailAddress,
    Password,
    Pin,
    Custom,
};

enum class CharacterValidation { None, Integer, Decimal, Alphanumeric, Name, EmailAddress };

class InputField : public Selectable {
public:
    // Given the text so far, the insert position (in characters) and the new character, returns the
    // character to insert, or 0 to refuse it.
    using ValidateInput = std::function<char32_t(const std::string& text, int position, char32_t added)>;

    Event<const std::string&> onValueChanged;
    Event<const std::string&> onEndEdit;
    ValidateInput onValidateInput;

    Ref<Text> textComponent;  // shows displayText()
    Ref<Text> placeholder;    // shown while the text is empty

    bool readOnly = false;
    bool multiLine = false;
    // 0: no limit.
    int characterLimit() const { return limit; }
    void SetCharacterLimit(int value);
    ContentType contentType() const { return type; }
    void SetContentType(ContentType value);
    CharacterValidation characterValidation() const;
    // True for Password and Pin: the text is shown masked.
    bool isMasked() const { return type == ContentType::Password || type == ContentType::Pin; }

    const std::string& text() const { return content; }
    void SetText(std::string_view value);
    void SetTextWithoutNotify(std::string_view value);
    // The text as shown: masked for password and pin fields.
    std::string displayText() const;

    // User typing at the end of the text; returns whether the typing was accepted (refused when
    // read-only or not interactable), even when every character was filtered out.
    bool TypeText(std::string_view typed);
    // Removes the last character; refused like TypeText.
    bool Backspace();

    bool isFocused() const { return focused; }
    void ActivateInputField();
    // Ends editing: raises onEndEdit(text) when the field was being edited.
    void DeactivateInputField();
    // Ends editing now and raises onEndEdit(text), as pressing Return does.
    void EndEdit();

private:
    std::string Filter(std::string_view existing, std::string_view added) const;
    void Apply(std::string next, bool notify);
    void RefreshLabels();

    std::string content;
    int limit = 0;
    ContentType type = ContentType::Standard;
    bool focused = false;
};

}  // namespace Tessel::Engine
