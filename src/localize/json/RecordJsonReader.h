// RecordJsonReader: reads the record JSON form back into records (result records, frame-stream
// sidecars, the settings file, the result player's configuration) by these rules:
// - The text is parsed as JSON (simdjson; the whole text is validated) and its top level must be an
//   object. The record starts from its empty constructor, so every field holds its initial value.
// - Each member is matched to the visited field (base/FieldBinding.h) of exactly the same name,
//   case-sensitively; members without such a field are ignored; fields without a member keep their
//   initial values. When a name repeats, the last member wins.
// - A present member makes a Tessel::Optional field holding; a null member leaves it empty, makes a
//   nullable reference (std::optional) null, and leaves any other field at its initial value.
// - Enumerations are read from their member names (or the quoted decimal value the writer uses for a
//   value without a name). Numbers are converted to the field's type: an integer field takes only
//   integral numbers within its range; a float or double field takes any number within its range and
//   the strings "NaN", "Infinity" and "-Infinity" that the writer uses for non-finite values.
// - Nested records, lists, fixed arrays (exactly their length) and dictionaries by the same rules.
// Input that breaks these rules is rejected with RecordJsonError, whose text names the member path
// ("response.instances[2].pose: expected 16 items, found 15"); nothing is partly returned.
//
// Entry points: FromRecordJson<T>(text) and ReadRecordJson(text, record). Each thread parses with its
// own reusable parser (no shared state); ParseJson's element stays valid until the same thread parses
// again.
#pragma once

#include "base/FieldBinding.h"
#include "localize/json/EnumNames.h"
#include "localize/json/RecordJsonTraits.h"

#include <simdjson.h>

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace Tessel::Vela::Validation::Data {

// A text that is not valid JSON or does not fit the record. what() is "<member path>: <reason>" or the
// bare reason for the top level.
class RecordJsonError : public std::runtime_error {
public:
    explicit RecordJsonError(const std::string& reason);

    const std::string& reason() const { return reasonText; }
    // Dotted member path with list indices, empty for the top level.
    const std::string& path() const { return pathText; }

    // Used while the error travels up through nested records.
    void PrependMember(std::string_view name);
    void PrependIndex(std::size_t index);

    const char* what() const noexcept override { return fullText.c_str(); }

private:
    void Rebuild();

    std::string reasonText;
    std::string pathText;
    std::string fullText;
};

namespace RecordJsonReading {

// Parses `text` with this thread's parser. Throws RecordJsonError when it is not valid JSON.
simdjson::dom::element ParseJson(std::string_view text);

// "a string", "an object", ... for error texts.
std::string_view KindOf(simdjson::dom::element element);
[[noreturn]] void ThrowExpected(std::string_view expected, simdjson::dom::element found);

double ReadNumber(simdjson::dom::element element, bool acceptNonFinite);
std::int64_t ReadSigned(simdjson::dom::element element, std::int64_t minimum, std::int64_t maximum);
std::uint64_t ReadUnsigned(simdjson::dom::element element, std::uint64_t maximum);
std::string_view ReadString(simdjson::dom::element element);

template <class T> void ReadValue(simdjson::dom::element element, T& target);

// The visitor that hands one JSON member to the field of the same name.
struct MemberReader {
    std::string_view key;
    simdjson::dom::element value;
    bool matched = false;

    template <class Field> void operator()(std::string_view name, Field& field) {
        if (matched || name != key) return;
        matched = true;
        try {
            ReadValue(value, field);
        } catch (RecordJsonError& error) {
            error.PrependMember(name);
            throw;
        }
    }
};

template <class T> void ReadRecord(simdjson::dom::element element, T& record) {
    simdjson::dom::object object;
    if (element.get(object) != simdjson::SUCCESS) ThrowExpected("an object", element);
    for (const auto member : object) {
        MemberReader reader{member.key, member.value};
        FieldList<T>::Visit(record, reader);
    }
}

template <class T> void ReadItem(simdjson::dom::element element, std::size_t index, T& target) {
    try {
        ReadValue(element, target);
    } catch (RecordJsonError& error) {
        error.PrependIndex(index);
        throw;
    }
}

template <class E> E ReadEnum(simdjson::dom::element element) {
    const std::string_view name = ReadString(element);
    if (const auto parsed = EnumNames<E>::Parse(name)) return *parsed;
    // The writer's form for a value without a member name: its decimal value.
    using Storage = std::underlying_type_t<E>;
    Storage number{};
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), number);
    if (error == std::errc() && end == name.data() + name.size() && !name.empty()) return static_cast<E>(number);
    throw RecordJsonError("\"" + std::string(name) + "\" is not a member name of the enumeration");
}

template <class T> void ReadValue(simdjson::dom::element element, T& target) {
    using namespace RecordJsonTraits;
    if constexpr (IsOptional<T>::value) {
        if (element.is_null()) return;
        decltype(target.Some) value{};
        ReadValue(element, value);
        target = T::CreateSome(std::move(value));
    } else if constexpr (IsNullable<T>::value) {
        if (element.is_null()) {
            target.reset();
            return;
        }
        target.emplace();
        ReadValue(element, *target);
    } else {
        if (element.is_null()) return;  // null keeps the initial value
        if constexpr (std::is_same_v<T, bool>) {
            bool value = false;
            if (element.get(value) != simdjson::SUCCESS) ThrowExpected("true or false", element);
            target = value;
        } else if constexpr (std::is_enum_v<T>) {
            static_assert(NamedEnum<T>, "specialise EnumNames<E> for this enumeration (localize/json/KnownEnums.h)");
            target = ReadEnum<T>(element);
        } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
            target = static_cast<T>(ReadSigned(element, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
        } else if constexpr (std::is_integral_v<T>) {
            target = static_cast<T>(ReadUnsigned(element, std::numeric_limits<T>::max()));
        } else if constexpr (std::is_same_v<T, float>) {
            const double value = ReadNumber(element, true);
            if (std::isfinite(value) && std::fabs(value) > static_cast<double>(std::numeric_limits<float>::max())) {
                throw RecordJsonError("the number is out of the range of a float");
            }
            target = static_cast<float>(value);
        } else if constexpr (std::is_same_v<T, double>) {
            target = ReadNumber(element, true);
        } else if constexpr (std::is_same_v<T, std::string>) {
            target = std::string(ReadString(element));
        } else if constexpr (IsList<T>::value) {
            simdjson::dom::array array;
            if (element.get(array) != simdjson::SUCCESS) ThrowExpected("an array", element);
            target.clear();
            std::size_t index = 0;
            for (const auto item : array) {
                typename T::value_type value{};
                ReadItem(item, index++, value);
                if constexpr (IsOptional<typename T::value_type>::value) {
                    if (value.OnNone()) continue;
                }
                target.push_back(std::move(value));
            }
        } else if constexpr (IsFixedArray<T>::value) {
            simdjson::dom::array array;
            if (element.get(array) != simdjson::SUCCESS) ThrowExpected("an array", element);
            const std::size_t count = array.size();
            if (count != target.size()) {
                throw RecordJsonError("expected " + std::to_string(target.size()) + " items, found " +
                                      std::to_string(count));
            }
            std::size_t index = 0;
            for (const auto item : array) {
                ReadItem(item, index, target[index]);
                ++index;
            }
        } else if constexpr (IsDictionary<T>::value) {
            simdjson::dom::object object;
            if (element.get(object) != simdjson::SUCCESS) ThrowExpected("an object", element);
            target.clear();
            for (const auto member : object) {
                std::remove_cvref_t<decltype(*target.Find(""))> value{};
                try {
                    ReadValue(member.value, value);
                } catch (RecordJsonError& error) {
                    error.PrependMember(member.key);
                    throw;
                }
                target.Set(member.key, std::move(value));
            }
        } else if constexpr (FieldRecord<T>) {
            ReadRecord(element, target);
        } else {
            static_assert(sizeof(T) == 0, "the record JSON form has no rule for this type");
        }
    }
}

}  // namespace RecordJsonReading

// Fills `record` (normally freshly constructed) from the record JSON text. Throws RecordJsonError.
template <class T> void ReadRecordJson(std::string_view text, T& record) {
    static_assert(FieldRecord<T>, "only records are read from the top level");
    RecordJsonReading::ReadRecord(RecordJsonReading::ParseJson(text), record);
}

// A new record (from its empty constructor) filled from the record JSON text. Throws RecordJsonError.
template <class T> T FromRecordJson(std::string_view text) {
    T record{};
    ReadRecordJson(text, record);
    return record;
}

}  // namespace Tessel::Vela::Validation::Data
