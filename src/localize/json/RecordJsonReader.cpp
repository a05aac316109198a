/*
 * Turns JSON text into simdjson elements, and scalar elements into checked C++ values for the
 * record templates of the header. ParseJson runs first and gives a root element backed by storage
 * of the calling thread. The Read functions then look at an element's type before taking its
 * value, and throw RecordJsonError when the type or range does not fit. The error starts with a
 * bare reason; the templates add path steps to it while it travels outwards.
 */
#include "localize/json/RecordJsonReader.h"

#include <cstring>

namespace Tessel::Vela::Validation::Data {

RecordJsonError::RecordJsonError(const std::string& reason) : std::runtime_error(reason), reasonText(reason) {
    Rebuild();
}

namespace {
// The separator between a path step and the path below it: none before an index, else a point.
std::string_view Joint(const std::string& below) { return below.empty() || below.front() == '[' ? "" : "."; }
}  // namespace

// Steps arrive innermost first, so each goes to the front: "pose", then index 2, then "instances"
// builds "instances[2].pose".
void RecordJsonError::PrependMember(std::string_view name) {
    pathText = std::string(name) + std::string(Joint(pathText)) + pathText;
    Rebuild();
}

void RecordJsonError::PrependIndex(std::size_t index) {
    pathText = "[" + std::to_string(index) + "]" + std::string(Joint(pathText)) + pathText;
    Rebuild();
}

// what() returns a pointer into fullText, so each path change must rebuild it; a pointer taken
// before that may dangle.
void RecordJsonError::Rebuild() { fullText = pathText.empty() ? reasonText : pathText + ": " + reasonText; }

namespace RecordJsonReading {

namespace {

// One parser per thread, reused: after the first documents it allocates nothing. The text is copied
// into a padded buffer of the thread because simdjson reads a few bytes past the end.
struct ThreadParser {
    simdjson::dom::parser parser;
    std::string padded;
};

ThreadParser& Parser() {
    thread_local ThreadParser threadParser;
    return threadParser;
}

}  // namespace

simdjson::dom::element ParseJson(std::string_view text) {
    ThreadParser& state = Parser();
    const std::size_t needed = text.size() + simdjson::SIMDJSON_PADDING;
    // The buffer only grows, so bytes of an earlier, longer text can remain behind this one; the
    // padding is therefore zeroed on each call.
    if (state.padded.size() < needed) state.padded.resize(needed);
    // An empty view may hold a null pointer, which memcpy must not be given.
    if (!text.empty()) std::memcpy(state.padded.data(), text.data(), text.size());
    std::memset(state.padded.data() + text.size(), 0, simdjson::SIMDJSON_PADDING);
    simdjson::dom::element root;
    // The false stops simdjson from making its own padded copy, which is correct only because the
    // padding was added above.
    const auto error = state.parser.parse(state.padded.data(), text.size(), false).get(root);
    if (error != simdjson::SUCCESS) {
        throw RecordJsonError(std::string("the text is not valid JSON: ") + simdjson::error_message(error));
    }
    return root;
}

std::string_view KindOf(simdjson::dom::element element) {
    switch (element.type()) {
    case simdjson::dom::element_type::ARRAY: return "an array";
    case simdjson::dom::element_type::OBJECT: return "an object";
    case simdjson::dom::element_type::INT64:
    case simdjson::dom::element_type::UINT64:
    case simdjson::dom::element_type::DOUBLE: return "a number";
    case simdjson::dom::element_type::STRING: return "a string";
    case simdjson::dom::element_type::BOOL: return "true or false";
    case simdjson::dom::element_type::NULL_VALUE: return "null";
    }
    return "an unknown value";
}

void ThrowExpected(std::string_view expected, simdjson::dom::element found) {
    throw RecordJsonError("expected " + std::string(expected) + ", found " + std::string(KindOf(found)));
}

double ReadNumber(simdjson::dom::element element, bool acceptNonFinite) {
    switch (element.type()) {
    // The switch has already fixed the type, so value_unsafe skips a check that cannot fail.
    // Integers beyond 2^53 may be rounded to a nearby double.
    case simdjson::dom::element_type::INT64: return static_cast<double>(element.get_int64().value_unsafe());
    case simdjson::dom::element_type::UINT64: return static_cast<double>(element.get_uint64().value_unsafe());
    case simdjson::dom::element_type::DOUBLE: return element.get_double().value_unsafe();
    case simdjson::dom::element_type::STRING:
        if (acceptNonFinite) {
            const std::string_view text = element.get_string().value_unsafe();
            if (text == "NaN") return std::numeric_limits<double>::quiet_NaN();
            if (text == "Infinity") return std::numeric_limits<double>::infinity();
            if (text == "-Infinity") return -std::numeric_limits<double>::infinity();
        }
        break;
    default: break;
    }
    ThrowExpected("a number", element);
}

// Callers pass the limits of the field's type, so their narrowing cast afterwards loses nothing.
std::int64_t ReadSigned(simdjson::dom::element element, std::int64_t minimum, std::int64_t maximum) {
    switch (element.type()) {
    case simdjson::dom::element_type::INT64: {
        const std::int64_t value = element.get_int64().value_unsafe();
        if (value >= minimum && value <= maximum) return value;
        break;
    }
    case simdjson::dom::element_type::UINT64: break;  // above every signed range
    case simdjson::dom::element_type::DOUBLE: {
        const double value = element.get_double().value_unsafe();
        // Integral doubles are accepted: 1e3 reads as 1000, while 2.5 is rejected here.
        if (value != std::trunc(value)) throw RecordJsonError("expected an integer, found a fraction");
        // maximum + 1 is a power of two and exact as a double, unlike maximum itself for 64 bits.
        if (value >= static_cast<double>(minimum) && value < static_cast<double>(maximum) + 1.0) {
            // The bounds keep this cast defined. For 64 bits the maximum already converts to 2^63,
            // adding 1.0 leaves it there, and the strict comparison rejects 2^63 itself.
            return static_cast<std::int64_t>(value);
        }
        break;
    }
    default: ThrowExpected("an integer", element);
    }
    throw RecordJsonError("the integer is out of range (" + std::to_string(minimum) + " to " + std::to_string(maximum) +
                          ")");
}

std::uint64_t ReadUnsigned(simdjson::dom::element element, std::uint64_t maximum) {
    switch (element.type()) {
    case simdjson::dom::element_type::INT64: {
        const std::int64_t value = element.get_int64().value_unsafe();
        // The sign is tested before the cast, since -1 would become 2^64 - 1 and pass a 64-bit
        // maximum.
        if (value >= 0 && static_cast<std::uint64_t>(value) <= maximum) return static_cast<std::uint64_t>(value);
        break;
    }
    case simdjson::dom::element_type::UINT64: {
        const std::uint64_t value = element.get_uint64().value_unsafe();
        if (value <= maximum) return value;
        break;
    }
    case simdjson::dom::element_type::DOUBLE: {
        const double value = element.get_double().value_unsafe();
        if (value != std::trunc(value)) throw RecordJsonError("expected an integer, found a fraction");
        // With a maximum of 255, 255.0 passes and 256.0 falls through to the range error.
        if (value >= 0 && value < static_cast<double>(maximum) + 1.0) return static_cast<std::uint64_t>(value);
        break;
    }
    default: ThrowExpected("an integer", element);
    }
    throw RecordJsonError("the integer is out of range (0 to " + std::to_string(maximum) + ")");
}

// The view points into the parser's storage, so a caller must copy the text to keep it beyond this
// thread's next parse.
std::string_view ReadString(simdjson::dom::element element) {
    std::string_view text;
    if (element.get(text) != simdjson::SUCCESS) ThrowExpected("a string", element);
    return text;
}

}  // namespace RecordJsonReading

}  // namespace Tessel::Vela::Validation::Data
