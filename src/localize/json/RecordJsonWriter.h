// RecordJsonWriter: turns a record into the record JSON form, the one way the validation tool writes
// its records as text (result records, frame-stream sidecars, the settings file).
//
// The form, exactly:
// - One line, no whitespace. A record is "{" + its visited fields (base/FieldBinding.h) in declaration
//   order as "name":value, separated by "," + "}". No type information.
// - An empty Tessel::Optional field is left out entirely (no name, no stray comma); a holding one is
//   written as its value alone. An empty Optional item of a list is skipped.
// - A null reference (std::optional<T> empty) is written as null. Truth values as true/false.
// - Enumerations by member name in double quotes ("Tracking"); a value without a member name is
//   written as its decimal value in double quotes, which the reader accepts back.
// - Integers in plain decimal. A float with 9 significant digits, a double with 17: rounded to that
//   many digits, trailing fraction zeros and a trailing point dropped; scientific form ("1.5E-07",
//   "1E+20": digits, "E", sign, at least two exponent digits) when the decimal exponent is -5 or lower
//   or at least the digit count. So a float 0.85 is 0.850000024 and a double 0.1 is
//   0.10000000000000001. Negative zero is written 0, like positive zero.
// - Non-finite numbers have no JSON number form; they are written as the strings "NaN", "Infinity"
//   and "-Infinity", which keeps the text valid JSON for every reader, and the record reader accepts
//   them back for float and double fields.
// - Strings in double quotes: \" \\ \b \f \n \r \t for those characters, 32..126 unchanged, every
//   other UTF-16 unit as \u with four lower-case hexadecimal digits (a character outside the BMP gives
//   two escapes, its surrogate pair). Text is taken as UTF-8; a byte that does not start a valid UTF-8
//   sequence is written as \ufffd.
// - Lists and fixed arrays as [a,b]; dictionaries (OrderedDictionary) like records, keys in insertion
//   order; empty ones as [] and {}.
//
// Entry points: ToRecordJson(record) and AppendRecordJson(out, record). The writer appends to a caller's
// string and allocates nothing else. Thread affinity: none; a writer object belongs to one thread.
#pragma once

#include "base/FieldBinding.h"
#include "localize/json/EnumNames.h"
#include "localize/json/RecordJsonTraits.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

namespace Tessel::Vela::Validation::Data {

class RecordJsonWriter {
public:
    explicit RecordJsonWriter(std::string& output) : out(output) {}

    // Appends any value the record JSON form knows (see the header comment).
    template <class T> void Write(const T& value);

    void WriteNull() { out.append("null", 4); }
    void WriteBool(bool value) { value ? out.append("true", 4) : out.append("false", 5); }
    void WriteInteger(std::int64_t value);
    void WriteUnsigned(std::uint64_t value);
    void WriteFloat(float value) { AppendFloat(out, value); }
    void WriteDouble(double value) { AppendDouble(out, value); }
    void WriteString(std::string_view text) { AppendString(out, text); }

    // The number and string forms on their own, for callers that build text by hand.
    static void AppendFloat(std::string& out, float value);
    static void AppendDouble(std::string& out, double value);
    static void AppendString(std::string& out, std::string_view text);

    // The number forms written at `at`, which has room for NumberRoom characters; return the end. The
    // longest form is 24 characters; the rest of the room lets digits be copied in fixed-size moves.
    static constexpr std::size_t NumberRoom = 48;
    static char* FormatFloat(char* at, float value);
    static char* FormatDouble(char* at, double value);

private:
    // Lists longer than this reserve room for their items once the first is written.
    static constexpr std::size_t ReserveAfterItems = 16;

    // Text on its way to the output: names, separators, numbers and the braces of records gather here
    // and reach the output in one append per run of them (a list of records of numbers: one append
    // per few records) instead of one per member; any other member flushes it first and is written
    // straight to the output.
    struct PendingText {
        explicit PendingText(RecordJsonWriter& owner) : writer(owner) {}
        PendingText(const PendingText&) = delete;
        PendingText& operator=(const PendingText&) = delete;

        // Makes room for `size` characters at `end` (false: more than the whole buffer holds).
        bool MakeRoom(std::size_t size) {
            if (size <= static_cast<std::size_t>(text + sizeof text - end)) return true;
            Flush();
            return size <= sizeof text;
        }
        void Put(char c) {
            MakeRoom(1);
            *end++ = c;
        }
        void Flush() {
            writer.out.append(text, static_cast<std::size_t>(end - text));
            end = text;
        }

        RecordJsonWriter& writer;
        char text[512];  // left uninitialised: only [text, end) is ever read
        char* end = text;
    };

    // The visitor that writes one record's members into `pending`.
    struct MemberWriter {
        PendingText& pending;
        bool first = true;
        template <class Field> void operator()(std::string_view name, const Field& value);
    };

    // Whether Write takes T for a record (it tests the other forms first, as here).
    template <class T> static constexpr bool IsPlainRecord() {
        using namespace RecordJsonTraits;
        if constexpr (!std::is_class_v<T> || std::is_convertible_v<const T&, std::string_view> ||
                      IsOptional<T>::value || IsNullable<T>::value || IsList<T>::value || IsFixedArray<T>::value ||
                      IsDictionary<T>::value) {
            return false;
        } else {
            return FieldRecord<T>;
        }
    }
    template <class T> static constexpr bool IsListOfRecords() {
        if constexpr (RecordJsonTraits::IsList<T>::value || RecordJsonTraits::IsFixedArray<T>::value) {
            return IsPlainRecord<typename T::value_type>();
        } else {
            return false;
        }
    }

    // "{" + the members of `record` + "}", into `pending`.
    template <class R> void WriteRecord(PendingText& pending, const R& record) {
        pending.Put('{');
        MemberWriter members{pending};
        FieldList<R>::Visit(record, members);
        pending.Put('}');
    }

    template <class Enum> void WriteEnum(Enum value);

    std::string& out;
};

template <class Field> void RecordJsonWriter::MemberWriter::operator()(std::string_view name, const Field& value) {
    if constexpr (RecordJsonTraits::IsOptional<Field>::value) {
        if (value.OnNone()) return;
        (*this)(name, value.Some);  // a holding optional member is written as its value alone
    } else {
        // ,"name": (field names are plain identifiers: nothing to escape), and a number right after it.
        constexpr bool isNumber = std::is_same_v<Field, float> || std::is_same_v<Field, double>;
        const std::size_t room = name.size() + 4 + (isNumber ? NumberRoom : 0);
        RecordJsonWriter& writer = pending.writer;
        if (!pending.MakeRoom(room)) {  // a name longer than any record has: written directly
            writer.out.append(first ? "\"" : ",\"", first ? 1 : 2);
            writer.out += name;
            writer.out.append("\":", 2);
            first = false;
            writer.Write(value);
            return;
        }
        char* p = pending.end;
        if (!first) *p++ = ',';
        first = false;
        *p++ = '"';
        std::memcpy(p, name.data(), name.size());
        p += name.size();
        *p++ = '"';
        *p++ = ':';
        if constexpr (std::is_same_v<Field, float>) {
            pending.end = FormatFloat(p, value);
        } else if constexpr (std::is_same_v<Field, double>) {
            pending.end = FormatDouble(p, value);
        } else if constexpr (IsPlainRecord<Field>()) {
            pending.end = p;
            writer.WriteRecord(pending, value);
        } else {
            pending.end = p;
            pending.Flush();
            writer.Write(value);
        }
    }
}

template <class Enum> void RecordJsonWriter::WriteEnum(Enum value) {
    const std::string_view name = EnumNames<Enum>::Name(value);
    if (!name.empty()) {
        out += '"';
        out += name;
        out += '"';
        return;
    }
    out += '"';
    WriteInteger(static_cast<std::int64_t>(static_cast<std::underlying_type_t<Enum>>(value)));
    out += '"';
}

template <class T> void RecordJsonWriter::Write(const T& value) {
    using namespace RecordJsonTraits;
    if constexpr (std::is_same_v<T, bool>) {
        WriteBool(value);
    } else if constexpr (std::is_enum_v<T>) {
        static_assert(NamedEnum<T>, "specialise EnumNames<E> for this enumeration (localize/json/KnownEnums.h)");
        WriteEnum(value);
    } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
        WriteInteger(value);
    } else if constexpr (std::is_integral_v<T>) {
        WriteUnsigned(value);
    } else if constexpr (std::is_same_v<T, float>) {
        WriteFloat(value);
    } else if constexpr (std::is_same_v<T, double>) {
        WriteDouble(value);
    } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        WriteString(value);
    } else if constexpr (IsOptional<T>::value) {
        // Only reached outside a record or list, where there is nothing to leave out.
        if (value.OnSome()) {
            Write(value.Some);
        } else {
            WriteNull();
        }
    } else if constexpr (IsNullable<T>::value) {
        if (value.has_value()) {
            Write(*value);
        } else {
            WriteNull();
        }
    } else if constexpr (IsListOfRecords<T>()) {
        // A list of records (a sidecar's frames) goes through one pending text.
        PendingText pending(*this);
        pending.Put('[');
        bool first = true;
        const std::size_t count = std::size(value);
        for (const typename T::value_type& item : value) {
            if (!first) pending.Put(',');
            WriteRecord(pending, item);
            if (first && count > ReserveAfterItems) {
                // Room for the rest at once, sized by the first with some slack, instead of the
                // string's doubling copies.
                const auto itemBytes = static_cast<std::size_t>(pending.end - pending.text) + 1;
                pending.Flush();
                out.reserve(out.size() + itemBytes * (count - 1) / 8 * 9);
            }
            first = false;
        }
        pending.Put(']');
        pending.Flush();
    } else if constexpr (IsList<T>::value || IsFixedArray<T>::value) {
        out += '[';
        bool first = true;
        const std::size_t count = std::size(value);
        for (const typename T::value_type& item : value) {
            if constexpr (IsOptional<typename T::value_type>::value) {
                if (item.OnNone()) continue;
            }
            if (!first) out += ',';
            const std::size_t before = out.size();
            Write(item);
            if (first && count > ReserveAfterItems) {
                // A long list of like items (a sidecar's frames): room for the rest at once, sized by
                // the first with some slack, instead of the string's doubling copies.
                const std::size_t itemBytes = out.size() - before + 1;
                out.reserve(out.size() + itemBytes * (count - 1) / 8 * 9);
            }
            first = false;
        }
        out += ']';
    } else if constexpr (IsDictionary<T>::value) {
        out += '{';
        bool first = true;
        for (const auto& [key, item] : value) {
            if constexpr (IsOptional<std::remove_cvref_t<decltype(item)>>::value) {
                if (item.OnNone()) continue;
            }
            if (!first) out += ',';
            first = false;
            WriteString(key);
            out += ':';
            Write(item);
        }
        out += '}';
    } else if constexpr (FieldRecord<T>) {
        PendingText pending(*this);
        WriteRecord(pending, value);
        pending.Flush();
    } else {
        static_assert(sizeof(T) == 0, "the record JSON form has no rule for this type");
    }
}

// Appends the record JSON form of `value` to `out`.
template <class T> void AppendRecordJson(std::string& out, const T& value) { RecordJsonWriter(out).Write(value); }

// The record JSON form of `value`.
template <class T> std::string ToRecordJson(const T& value) {
    std::string out;
    out.reserve(256);
    AppendRecordJson(out, value);
    return out;
}

}  // namespace Tessel::Vela::Validation::Data
