// JsonWriter: builds JSON text value by value (objects, arrays, strings, numbers), putting the commas
// and colons in place; compact, or indented by two spaces per level for people to read. Strings are written as UTF-8
// with the mandatory escapes only; doubles in the shortest form that reads back to the same value. Used by the engine's
// own files (stored settings, UI dumps); the records of the toolbox have their own exact writer. Not thread-safe: one
// writer per thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Tessel::Engine {

class JsonWriter {
public:
    enum class Layout { Compact, Indented };

    JsonWriter() = default;
    explicit JsonWriter(Layout layout) : indented(layout == Layout::Indented) {}

    JsonWriter& BeginObject();
    JsonWriter& EndObject();
    JsonWriter& BeginArray();
    JsonWriter& EndArray();
    // The member name of the next value; only inside an object.
    JsonWriter& Key(std::string_view name);

    JsonWriter& String(std::string_view text);
    JsonWriter& Int(std::int64_t value);
    JsonWriter& Double(double value);  // non-finite values are written as null
    JsonWriter& Bool(bool value);
    JsonWriter& Null();

    const std::string& text() const { return out; }
    std::string Take() { return std::move(out); }

    // The JSON string literal of a text, quotes included.
    static std::string Quote(std::string_view text);

private:
    void BeforeValue();
    void EndContainer(char close);
    void NewLine();

    std::string out;
    // One entry per open container: true while no value was written into it yet.
    std::vector<bool> firstInContainer;
    bool afterKey = false;
    bool indented = false;
};

}  // namespace Tessel::Engine
