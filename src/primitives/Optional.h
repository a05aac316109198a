// Optional<T>: a value that is either empty or holds exactly one value of an element type.
//
// Every possibly-missing field, result and piece of session state of the toolbox is an Optional rather
// than a null or a sentinel. It is a plain value type: copied by value, no heap object of its own.
//
// Layout and rules
// - Fields, in order: `Tag` (OptionalTag), `None` (Unit), `Some` (T). An empty optional has `Tag` None
//   and `Some` holds T's value-initialised zero (0, false, all-zero record, null pointer). The default
//   optional is empty.
// - Equality of two optionals: both empty -> true; exactly one empty -> false; both holding -> the
//   element's own equality (operator==). Vectors compare their components exactly; pointers by identity;
//   strings by content.
// - GetHashCode(): empty -> 0; holding -> the element's hash (see ElementHash below). So an empty optional
//   and one holding 0 or false hash alike but are unequal.
// - ToString(): empty -> "-"; holding -> the element's text (see ElementText below); a holding empty
//   string prints as nothing at all.
//
// C++ renderings of the platform forms
// - "Possibly-absent optional" is std::optional<Optional<T>>. Absent counts as empty wherever it is
//   compared: Optional<T>::Equals(std::optional<Optional<T>>, std::optional<Optional<T>>) and the ==/!=
//   operators on that form (found by argument-dependent lookup, more specialised than std::optional's own
//   comparison, so `std::nullopt == std::optional{Optional<int>::CreateNone()}` is true).
// - "Comparison with an arbitrary object" is Equals(const std::any&): an empty std::any (or one holding
//   nullptr) is the null object, equal exactly when this optional is empty; an any holding anything but
//   exactly Optional<T> is unequal (including a bare T, and an Optional of another element type).
// - Reference element types are raw pointers and std::shared_ptr: converting a null one gives an empty
//   optional, whereas CreateSome(nullptr) holds the null pointer. For a held null pointer: Equals compares
//   identity (equal to another held null), GetHashCode is 0, ToString is "" (nothing printed).
// - Reading the value of an empty optional (Value(), the conversion to T) is a programming error of the
//   caller: a contract violation, reported like the engine's (base/Contract.h: a message naming the
//   fix, then abort). Test OnSome() first wherever the value may be missing, or use ValueOrDefault().
//
// Thread affinity: none; an Optional is a value.
#pragma once

#include "base/Contract.h"

#include <any>
#include <bit>
#include <charconv>
#include <concepts>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace Tessel {

// Storage of the tag is a 32-bit signed integer; no value other than these two is ever stored.
enum class OptionalTag : std::int32_t { None = 0, Some = 1 };

// The record with no fields and exactly one value: the payload of the empty state.
struct Unit {
    friend constexpr bool operator==(Unit, Unit) { return true; }
};

// Marker annotations of generated data types. Nothing reads them at run time; they exist so that
// generated code keeps its declarations.
struct RecordAttribute {};
struct TaggedUnionAttribute {};
struct TagAttribute {};
struct AliasAttribute {};
struct TupleAttribute {};

namespace OptionalDetail {

inline constexpr const char* EmptyValueRead =
    "the value of an empty Optional was read; test OnSome() first, or use ValueOrDefault()";

template <class T> struct IsReference : std::false_type {};
template <class T> struct IsReference<T*> : std::true_type {};
template <class T> struct IsReference<std::shared_ptr<T>> : std::true_type {};

template <class T>
concept HasMemberHash = requires(const T& v) {
    { v.GetHashCode() } -> std::convertible_to<std::int32_t>;
};
template <class T>
concept HasMemberText = requires(const T& v) {
    { v.ToString() } -> std::convertible_to<std::string>;
};
template <class T>
concept HasFreeText = requires(const T& v) {
    { ToString(v) } -> std::convertible_to<std::string>;
};
template <class T>
concept HasVectorComponents = requires(const T& v) {
    { v.x } -> std::convertible_to<float>;
    { v.y } -> std::convertible_to<float>;
    { v.z } -> std::convertible_to<float>;
};

inline std::int32_t FoldBits64(std::uint64_t bits) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(bits) ^ static_cast<std::uint32_t>(bits >> 32));
}

// Shortest text that reads back to the same value; exponent form as "1E-05" / "1E+15".
template <class F> std::string FloatText(F value) {
    if (value != value) return "NaN";
    if (value == std::numeric_limits<F>::infinity()) return "Infinity";
    if (value == -std::numeric_limits<F>::infinity()) return "-Infinity";
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    std::string text(buf, end);
    auto e = text.find('e');
    if (e == std::string::npos) return text;
    std::string mantissa = text.substr(0, e);
    std::string exponent = text.substr(e + 1);
    char sign = '+';
    if (!exponent.empty() && (exponent[0] == '-' || exponent[0] == '+')) {
        sign = exponent[0];
        exponent.erase(0, 1);
    }
    while (exponent.size() < 2) exponent.insert(0, "0");
    return mantissa + "E" + sign + exponent;
}

}  // namespace OptionalDetail

// The element's hash, following the platform's rules: integers of up to 32 bits hash to themselves,
// 64-bit integers fold their halves, truth values are 1 or 0, floating point hashes its bits (so 0 hashes
// to 0), null pointers hash to 0. Other types use a GetHashCode() member or std::hash.
template <class T> std::int32_t ElementHash(const T& value) {
    using namespace OptionalDetail;
    if constexpr (HasMemberHash<T>) {
        return value.GetHashCode();
    } else if constexpr (std::is_same_v<T, bool>) {
        return value ? 1 : 0;
    } else if constexpr (std::is_enum_v<T>) {
        return ElementHash(static_cast<std::underlying_type_t<T>>(value));
    } else if constexpr (std::is_integral_v<T> && sizeof(T) <= 4) {
        return static_cast<std::int32_t>(value);
    } else if constexpr (std::is_integral_v<T>) {
        return FoldBits64(static_cast<std::uint64_t>(value));
    } else if constexpr (std::is_same_v<T, float>) {
        return value == 0.0f ? 0 : std::bit_cast<std::int32_t>(value);
    } else if constexpr (std::is_same_v<T, double>) {
        return value == 0.0 ? 0 : FoldBits64(std::bit_cast<std::uint64_t>(value));
    } else if constexpr (IsReference<T>::value) {
        return value == nullptr ? 0 : FoldBits64(reinterpret_cast<std::uintptr_t>(&*value));
    } else if constexpr (HasVectorComponents<T>) {
        return ElementHash(value.x) ^ (ElementHash(value.y) << 2) ^ (ElementHash(value.z) >> 2);
    } else {
        return static_cast<std::int32_t>(std::hash<T>{}(value));
    }
}

// The element's text: "True"/"False" for truth values, decimal integers, the shortest round-trip text of
// floating point, strings as they are, enumerations and records through their ToString, vectors as
// "(x, y, z)" with two decimals, a held null pointer as nothing.
template <class T> std::string ElementText(const T& value) {
    using namespace OptionalDetail;
    if constexpr (HasMemberText<T>) {
        return value.ToString();
    } else if constexpr (HasFreeText<T>) {
        return ToString(value);
    } else if constexpr (std::is_same_v<T, bool>) {
        return value ? "True" : "False";
    } else if constexpr (std::is_floating_point_v<T>) {
        return FloatText(value);
    } else if constexpr (std::is_integral_v<T>) {
        return std::to_string(value);
    } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        return std::string(std::string_view(value));
    } else if constexpr (IsReference<T>::value) {
        if (value == nullptr) return "";
        return ElementText(*value);
    } else if constexpr (HasVectorComponents<T>) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "(%.2f, %.2f, %.2f)", static_cast<double>(value.x), static_cast<double>(value.y),
                      static_cast<double>(value.z));
        return buf;
    } else {
        static_assert(sizeof(T) == 0, "give the element type a ToString() member or a free ToString()");
    }
}

template <class T> struct [[nodiscard]] Optional {
    OptionalTag Tag = OptionalTag::None;
    Unit None{};
    T Some{};

    // The default optional is empty.
    constexpr Optional() = default;

    // Conversion from a value: a null reference gives an empty optional; anything else holds the value.
    constexpr Optional(T value) {  // NOLINT(google-explicit-constructor): implicit by design
        if constexpr (OptionalDetail::IsReference<T>::value) {
            if (value == nullptr) return;
        }
        Tag = OptionalTag::Some;
        Some = std::move(value);
    }
    constexpr Optional(std::nullptr_t) requires OptionalDetail::IsReference<T>::value {}

    static constexpr Optional CreateNone() { return Optional(); }
    // Holds the argument as it is; a null pointer is held, not tested.
    static constexpr Optional CreateSome(T value) {
        Optional result;
        result.Tag = OptionalTag::Some;
        result.Some = std::move(value);
        return result;
    }
    static constexpr Optional Empty() { return CreateNone(); }

    constexpr bool OnNone() const { return Tag == OptionalTag::None; }
    constexpr bool OnSome() const { return Tag == OptionalTag::Some; }

    // The held value; an empty optional's value read is a contract violation.
    const T& Value() const {
        VELA_ENGINE_REQUIRE(OnSome(), OptionalDetail::EmptyValueRead);
        return Some;
    }
    T& Value() {
        VELA_ENGINE_REQUIRE(OnSome(), OptionalDetail::EmptyValueRead);
        return Some;
    }
    explicit operator T() const { return Value(); }

    // The held value, or `fallback` when empty; never raises.
    T ValueOrDefault(T fallback) const { return OnSome() ? Some : std::move(fallback); }

    static bool Equals(const Optional& left, const Optional& right) {
        if (left.OnNone() || right.OnNone()) return left.OnNone() && right.OnNone();
        return left.Some == right.Some;
    }
    static bool Equals(const std::optional<Optional>& left, const std::optional<Optional>& right) {
        const bool leftEmpty = !left || left->OnNone();
        const bool rightEmpty = !right || right->OnNone();
        if (leftEmpty || rightEmpty) return leftEmpty && rightEmpty;
        return Equals(*left, *right);
    }
    // Comparison with an arbitrary object; see the header comment for what counts as null.
    bool Equals(const std::any& obj) const {
        if (!obj.has_value() || obj.type() == typeid(std::nullptr_t)) {
            return Equals(std::optional<Optional>(*this), std::optional<Optional>());
        }
        if (obj.type() != typeid(Optional)) return false;
        return Equals(*this, std::any_cast<const Optional&>(obj));
    }

    std::int32_t GetHashCode() const { return OnNone() ? 0 : ElementHash(Some); }
    std::string ToString() const { return OnNone() ? std::string("-") : ElementText(Some); }

    friend bool operator==(const Optional& left, const Optional& right) { return Equals(left, right); }
    friend bool operator!=(const Optional& left, const Optional& right) { return !Equals(left, right); }
};

template <class T> bool operator==(const std::optional<Optional<T>>& left, const std::optional<Optional<T>>& right) {
    return Optional<T>::Equals(left, right);
}
template <class T> bool operator!=(const std::optional<Optional<T>>& left, const std::optional<Optional<T>>& right) {
    return !Optional<T>::Equals(left, right);
}

}  // namespace Tessel

template <class T> struct std::hash<Tessel::Optional<T>> {
    std::size_t operator()(const Tessel::Optional<T>& value) const noexcept {
        return static_cast<std::size_t>(static_cast<std::uint32_t>(value.GetHashCode()));
    }
};
