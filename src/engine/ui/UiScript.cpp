#include "engine/ui/UiScript.h"

#include "base/AtomicFile.h"
#include "engine/ui/Utf8.h"

#include <fmt/format.h>
#include <simdjson.h>

#include <array>
#include <cmath>
#include <set>
#include <utility>

namespace Tessel::Engine {

namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;
using simdjson::dom::object;

constexpr std::array<std::pair<const char*, KeyCode>, 22> NamedKeys{{
    {"Return", KeyCode::Return},
    {"Enter", KeyCode::Return},
    {"Tab", KeyCode::Tab},
    {"Escape", KeyCode::Escape},
    {"Backspace", KeyCode::Backspace},
    {"Delete", KeyCode::Delete},
    {"Space", KeyCode::Space},
    {"UpArrow", KeyCode::UpArrow},
    {"DownArrow", KeyCode::DownArrow},
    {"LeftArrow", KeyCode::LeftArrow},
    {"RightArrow", KeyCode::RightArrow},
    {"LeftShift", KeyCode::LeftShift},
    {"RightShift", KeyCode::RightShift},
    {"LeftControl", KeyCode::LeftControl},
    {"RightControl", KeyCode::RightControl},
    {"LeftAlt", KeyCode::LeftAlt},
    {"RightAlt", KeyCode::RightAlt},
    {"Minus", KeyCode::Minus},
    {"Plus", KeyCode::Plus},
    {"Up", KeyCode::UpArrow},
    {"Down", KeyCode::DownArrow},
    {"Esc", KeyCode::Escape},
}};

// Reads one step object; throws a message without the line (the caller adds it).
class StepReader {
public:
    explicit StepReader(object fields) : fields(fields) {}

    UiStep Read() {
        UiStep step;
        if (Has("click")) {
            step.kind = UiStepKind::Click;
            step.path = String("click");
        } else if (Has("choose")) {
            step.kind = UiStepKind::Choose;
            step.path = String("choose");
            step.frames = WholeNumber("option", 0);
        } else if (Has("slide")) {
            step.kind = UiStepKind::Slide;
            step.path = String("slide");
            step.seconds = Number("to");
            if (!(step.seconds >= 0 && step.seconds <= 1)) throw std::runtime_error("\"to\" must be from 0 to 1");
        } else if (Has("type")) {
            step.kind = UiStepKind::Type;
            ReadTyped(step);
            step.path = String("into");
            step.append = Bool("append", false);
        } else if (Has("key")) {
            step.kind = UiStepKind::Key;
            const std::string name = String("key");
            const auto key = UiScript::ParseKey(name);
            if (!key) throw std::runtime_error(fmt::format("unknown key \"{}\"", name));
            step.key = *key;
            if (Has("with")) {
                const std::string held = String("with");
                const auto modifier = UiScript::ParseKey(held);
                if (!modifier) throw std::runtime_error(fmt::format("unknown key \"{}\"", held));
                step.modifier = *modifier;
            }
        } else if (Has("point")) {
            step.kind = UiStepKind::Point;
            step.path = String("point");
        } else if (Has("wait")) {
            ReadWait(step);
        } else if (Has("waitActive") || Has("waitInactive")) {
            const bool active = Has("waitActive");
            step.kind = active ? UiStepKind::WaitActive : UiStepKind::WaitInactive;
            step.path = String(active ? "waitActive" : "waitInactive");
        } else if (Has("waitText")) {
            step.kind = UiStepKind::WaitText;
            step.path = String("waitText");
            ReadExpectedText(step);
        } else if (Has("waitScene")) {
            step.kind = UiStepKind::WaitScene;
            step.path = String("waitScene");
        } else if (Has("dump")) {
            step.kind = UiStepKind::Dump;
            const element value = fields["dump"].value_unsafe();
            if (value.type() == element_type::STRING) {
                step.file = std::string(value.get_string().value_unsafe());
            } else if (value.type() != element_type::BOOL || !value.get_bool().value_unsafe()) {
                throw std::runtime_error("\"dump\" takes true or a file name");
            }
            Use("dump");
        } else if (Has("screenshot")) {
            step.kind = UiStepKind::Screenshot;
            step.file = String("screenshot");
        } else if (Has("fileChoice")) {
            step.kind = UiStepKind::FileChoice;
            step.file = String("fileChoice");
            if (step.file->empty()) throw std::runtime_error("\"fileChoice\" takes a file name");
        } else {
            throw std::runtime_error(
                "no step kind (click, choose, slide, type, key, wait, waitActive, waitInactive, waitText, waitScene, "
                "dump, screenshot, fileChoice)");
        }
        if (Has("timeout")) {
            step.timeout = Number("timeout");
            if (!(step.timeout > 0)) throw std::runtime_error("\"timeout\" must be a positive number of seconds");
        }
        for (const auto field : fields) {
            const std::string key(field.key);
            if (!used.contains(key)) throw std::runtime_error(fmt::format("unknown member \"{}\"", key));
        }
        return step;
    }

private:
    // True for any member that is present, whatever its type. An explicit null thus reaches the
    // typed reader and fails there instead of counting as absent.
    bool Has(const char* key) const { return fields[key].error() == simdjson::SUCCESS; }
    void Use(const char* key) { used.insert(key); }

    std::string String(const char* key) {
        std::string_view text;
        // get returns an error code in which success is zero, so a true condition covers both a
        // missing member and a wrong type.
        if (fields[key].get_string().get(text)) throw std::runtime_error(fmt::format("\"{}\" must be a text", key));
        Use(key);
        // The view points into the parser's memory, which the next line's parse reuses, so the
        // text is copied.
        return std::string(text);
    }

    double Number(const char* key) {
        double value = 0;
        // get_double also accepts integers, so "to": 1 reads as 1.0.
        if (fields[key].get_double().get(value) || !std::isfinite(value))
            throw std::runtime_error(fmt::format("\"{}\" must be a number", key));
        Use(key);
        return value;
    }

    std::int64_t WholeNumber(const char* key, std::int64_t minimum) {
        std::int64_t value = 0;
        // A number written with a fraction, even 1.0, is not an int64 to simdjson and is refused.
        if (fields[key].get_int64().get(value) || value < minimum)
            throw std::runtime_error(fmt::format("\"{}\" must be a whole number of at least {}", key, minimum));
        Use(key);
        return value;
    }

    bool Bool(const char* key, bool fallback) {
        if (!Has(key)) return fallback;
        bool value = false;
        if (fields[key].get_bool().get(value))
            throw std::runtime_error(fmt::format("\"{}\" must be true or false", key));
        Use(key);
        return value;
    }

    void ReadTyped(UiStep& step) {
        const element value = fields["type"].value_unsafe();
        Use("type");
        if (value.type() == element_type::STRING) {
            step.text = std::string(value.get_string().value_unsafe());
            return;
        }
        std::string_view name;
        // The inner object must hold env alone, because the unknown-member check in Read sees only
        // the outer members.
        if (value.type() != element_type::OBJECT || value["env"].get_string().get(name) || name.empty() ||
            value.get_object().value_unsafe().size() != 1)
            throw std::runtime_error("\"type\" takes a text or {\"env\": VARIABLE}");
        // Only the variable's name is stored; its value is not looked up during parsing.
        step.env = std::string(name);
    }

    void ReadWait(UiStep& step) {
        object wait;
        // Requiring exactly one member rules out giving frames and seconds together.
        if (fields["wait"].get_object().get(wait) || wait.size() != 1)
            throw std::runtime_error("\"wait\" takes {\"frames\": N} or {\"seconds\": S}");
        Use("wait");
        // A frames value that is not an integer, such as 1.5, falls through to the last branch and
        // gets the general message, while 0 gets the specific one.
        if (std::int64_t frames = 0; wait["frames"].get_int64().get(frames) == simdjson::SUCCESS) {
            if (frames < 1) throw std::runtime_error("\"frames\" must be at least 1");
            step.kind = UiStepKind::WaitFrames;
            step.frames = frames;
        } else if (double seconds = 0; wait["seconds"].get_double().get(seconds) == simdjson::SUCCESS) {
            if (!(seconds >= 0) || !std::isfinite(seconds))
                throw std::runtime_error("\"seconds\" must not be negative");
            step.kind = UiStepKind::WaitSeconds;
            step.seconds = seconds;
        } else {
            throw std::runtime_error("\"wait\" takes {\"frames\": N} or {\"seconds\": S}");
        }
    }

    void ReadExpectedText(UiStep& step) {
        const std::pair<const char*, TextMatch> kinds[] = {
            {"equals", TextMatch::Equals}, {"contains", TextMatch::Contains}, {"matches", TextMatch::Matches}};
        // Counting catches both none and several; with two given, the later would overwrite the
        // earlier in the step, but the count of 2 makes the line fail.
        int given = 0;
        for (const auto& [key, match] : kinds) {
            if (!Has(key)) continue;
            ++given;
            step.match = match;
            step.text = String(key);
        }
        if (given != 1) throw std::runtime_error("\"waitText\" needs one of \"equals\", \"contains\", \"matches\"");
    }

    // A view into the parser's current document, so a StepReader must finish before the parser is
    // used again.
    object fields;
    std::set<std::string> used;
};

// The text of a step for messages, shortened and on one line.
std::string Quoted(std::string_view text) {
    std::string shown;
    for (char c : text) shown += c == '\n' ? ' ' : c;
    if (Utf8::Length(shown) > 60) {
        // Cut on decoded characters so that a multi-byte one is not split. 57 characters plus the
        // three dots make 60, the longest text shown uncut.
        auto points = Utf8::Decode(shown);
        points.resize(57);
        shown = Utf8::Encode(points) + "...";
    }
    return "\"" + shown + "\"";
}

}  // namespace

std::string UiStep::Describe() const {
    switch (kind) {
    case UiStepKind::Click: return "click " + path;
    case UiStepKind::Point: return "point at " + path;
    case UiStepKind::Choose: return fmt::format("choose option {} of {}", frames, path);
    case UiStepKind::Slide: return fmt::format("slide {} to {}", path, seconds);
    case UiStepKind::Type:
        return (env ? "type $" + *env : std::string("type ") + std::to_string(Utf8::Length(text)) + " characters") +
               " into " + path;
    case UiStepKind::Key: {
        for (const auto& [name, code] : NamedKeys)
            if (code == key) return std::string("key ") + name;
        return "key";
    }
    case UiStepKind::WaitFrames: return fmt::format("wait {} frames", frames);
    case UiStepKind::WaitSeconds: return fmt::format("wait {} s", seconds);
    case UiStepKind::WaitActive: return "wait until " + path + " is active";
    case UiStepKind::WaitInactive: return "wait until " + path + " is inactive";
    case UiStepKind::WaitText: {
        const char* how = match == TextMatch::Equals ? "is" : match == TextMatch::Contains ? "contains" : "matches";
        return fmt::format("wait until the text of {} {} {}", path == "*" ? "any object" : path, how, Quoted(text));
    }
    case UiStepKind::WaitScene: return "wait for scene " + path;
    case UiStepKind::Dump: return file ? "dump the UI into " + file->string() : "dump the UI";
    case UiStepKind::Screenshot: return "screenshot " + file->string();
    case UiStepKind::FileChoice: return "choose " + file->string() + " in the next file-open panel";
    }
    return "step";
}

// Names from the table are case-sensitive, while single letters are not: "a" and "A" give the same
// code. The arithmetic below relies on KeyCode numbering the letters, the digits and F1 to F12
// consecutively.
std::optional<KeyCode> UiScript::ParseKey(std::string_view name) {
    for (const auto& [keyName, code] : NamedKeys)
        if (name == keyName) return code;
    if (name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z')
        return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (name[0] - 'A'));
    if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z')
        return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (name[0] - 'a'));
    if (name.size() == 1 && name[0] >= '0' && name[0] <= '9')
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (name[0] - '0'));
    if (name.size() == 6 && name.starts_with("Alpha") && name[5] >= '0' && name[5] <= '9')
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (name[5] - '0'));
    // "F12" accumulates 1, then 1 * 10 + 2 = 12, and gives F1 + 11. "F0" and "F13" fail the range
    // check and yield no key. A lone "F" was already taken as a letter.
    if (name.size() >= 2 && name.size() <= 3 && name[0] == 'F') {
        int number = 0;
        for (char c : name.substr(1)) {
            if (c < '0' || c > '9') return std::nullopt;
            number = number * 10 + (c - '0');
        }
        if (number >= 1 && number <= 12) return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + number - 1);
    }
    return std::nullopt;
}

bool UiScript::GlobMatch(std::string_view pattern, std::string_view text) {
    // Decoding first makes '?' stand for one code point rather than one byte, which matters for
    // UTF-8 text beyond ASCII.
    const auto p = Utf8::Decode(pattern);
    const auto t = Utf8::Decode(text);
    // Iterative match with one backtrack point for the last '*': linear for patterns with one star.
    std::size_t pi = 0, ti = 0, star = std::string::npos, resume = 0;
    while (ti < t.size()) {
        if (pi < p.size() && (p[pi] == U'?' || p[pi] == t[ti])) {
            ++pi;
            ++ti;
        } else if (pi < p.size() && p[pi] == U'*') {
            star = pi++;
            resume = ti;
        } else if (star != std::string::npos) {
            // The last star takes one more character and matching restarts behind it. For "a*c"
            // against "abcc" the star first takes "b", the first c matches but text remains, so it
            // grows to "bc" and the last c ends the match.
            pi = star + 1;
            ti = ++resume;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == U'*') ++pi;
    // The text is used up here; pattern characters left over mean that it was too short, as with
    // "ab?" against "ab".
    return pi == p.size();
}

std::vector<UiStep> UiScript::Parse(std::string_view text, const std::string& name) {
    std::vector<UiStep> steps;
    simdjson::dom::parser parser;
    int lineNumber = 0;
    std::size_t start = 0;
    // The comparison includes text.size() so that a last line without a newline is handled. For
    // "a\nb" start goes 0, 2, 4 and the loop ends. After a trailing newline the extra pass sees an
    // empty line and skips it.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        // Counted before blank lines and # comments are skipped, so messages give the line's real
        // place in the script.
        ++lineNumber;
        // Accepts scripts with Windows line endings.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const auto first = line.find_first_not_of(" \t");
        if (first == std::string_view::npos || line[first] == '#') continue;
        try {
            object fields;
            // simdjson may read past the end of its input, so the line is copied into a buffer
            // with the padding it requires.
            const simdjson::padded_string padded(line);
            if (const auto error = parser.parse(padded).get_object().get(fields))
                throw std::runtime_error(error == simdjson::INCORRECT_TYPE ? "a step is a JSON object"
                                                                           : simdjson::error_message(error));
            UiStep step = StepReader(fields).Read();
            step.line = lineNumber;
            steps.push_back(std::move(step));
        } catch (const std::runtime_error& error) {
            // The first bad line ends the parse, so a caller gets either all steps or none.
            throw UiScriptError(fmt::format("{}:{}: {}", name, lineNumber, error.what()));
        }
    }
    return steps;
}

std::vector<UiStep> UiScript::Load(const std::filesystem::path& file) {
    std::string reason;
    const auto content = ReadFile(file, &reason);
    if (!content) throw UiScriptError(fmt::format("cannot read the UI script {}: {}", file.string(), reason));
    // The path doubles as the script name in front of each error message.
    return Parse(*content, file.string());
}

}  // namespace Tessel::Engine
