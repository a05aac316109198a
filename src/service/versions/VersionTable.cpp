#include "service/versions/VersionTable.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <charconv>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace Tessel::Vela::Service {

namespace {

// A compiled pattern shared by all threads (matching gets its own match data).
class Pattern {
public:
    explicit Pattern(const char* source) {
        int error = 0;
        PCRE2_SIZE offset = 0;
        code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(source), PCRE2_ZERO_TERMINATED, 0, &error, &offset, nullptr);
        if (code == nullptr) throw std::logic_error("bad version pattern");
    }
    ~Pattern() { pcre2_code_free(code); }
    Pattern(const Pattern&) = delete;
    Pattern& operator=(const Pattern&) = delete;

    // The text of each named group, or nullopt for a group that did not take part; nullopt overall
    // when the text does not match.
    struct Match {
        Match() = default;
        Match(const Match&) = delete;
        Match& operator=(const Match&) = delete;
        ~Match() { pcre2_match_data_free(data); }

        pcre2_match_data* data = nullptr;
        const pcre2_code* code = nullptr;
        std::string_view subject;

        std::optional<std::string_view> Group(const char* name) const {
            const int number = pcre2_substring_number_from_name(code, reinterpret_cast<PCRE2_SPTR>(name));
            if (number < 0) return std::nullopt;
            const PCRE2_SIZE* vector = pcre2_get_ovector_pointer(data);
            const PCRE2_SIZE start = vector[2 * number];
            const PCRE2_SIZE end = vector[2 * number + 1];
            if (start == PCRE2_UNSET) return std::nullopt;
            return subject.substr(start, end - start);
        }
    };

    std::unique_ptr<Match> Run(std::string_view subject) const {
        auto match = std::make_unique<Match>();
        match->data = pcre2_match_data_create_from_pattern(code, nullptr);
        match->code = code;
        match->subject = subject;
        const int rc =
            pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), 0, 0, match->data, nullptr);
        if (rc < 0) return nullptr;
        return match;
    }

private:
    pcre2_code* code = nullptr;
};

const Pattern& SemanticVersionPattern() {
    static const Pattern pattern(
        R"(^(?<major>0|[1-9]\d*)\.(?<minor>0|[1-9]\d*)\.(?<patch>0|[1-9]\d*))"
        R"((?:-(?<prerelease>(?:0|[1-9]\d*|\d*[a-zA-Z-][0-9a-zA-Z-]*)(?:\.(?:0|[1-9]\d*|\d*[a-zA-Z-][0-9a-zA-Z-]*))*))?)"
        R"((?:\+(?<buildmetadata>[0-9a-zA-Z-]+(?:\.[0-9a-zA-Z-]+)*))?$)");
    return pattern;
}

const Pattern& RevisionPattern() {
    static const Pattern pattern(R"(^(?<revision>0|[1-9]\d*))");
    return pattern;
}

std::optional<std::int32_t> Decimal(std::optional<std::string_view> text) {
    if (!text) return std::nullopt;
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (error != std::errc() || end != text->data() + text->size()) return std::nullopt;
    return value;
}

std::function<VersionTable::Clock::time_point()>& ClockFunction() {
    static std::function<VersionTable::Clock::time_point()> clock;
    return clock;
}

}  // namespace

VersionNumber VersionTable::ParsePackageVersion(std::string_view text) {
    if (text.starts_with("?.?.?")) {
        constexpr auto max = std::numeric_limits<std::int32_t>::max();
        return VersionNumber(max, max, max, max);
    }
    const auto match = SemanticVersionPattern().Run(text);
    if (!match) return VersionNumber(0, 0);
    const auto major = Decimal(match->Group("major"));
    const auto minor = Decimal(match->Group("minor"));
    const auto patch = Decimal(match->Group("patch"));
    // A component beyond the 32-bit range is no usable version either.
    if (!major || !minor || !patch) return VersionNumber(0, 0);
    std::int32_t revision = 0;
    if (const auto metadata = match->Group("buildmetadata")) {
        if (const auto leading = RevisionPattern().Run(*metadata))
            revision = Decimal(leading->Group("revision")).value_or(0);
    }
    return VersionNumber(*major, *minor, *patch, revision);
}

void VersionTable::Update(const NetworkSettings& settings) {
    if (isRequesting) return;
    const auto now = Now();
    if (lastRequest != Clock::time_point::min() && now - lastRequest < RefreshInterval) return;
    isRequesting = true;
    Get(settings, [this](bool) { isRequesting = false; });
}

void VersionTable::SetClock(std::function<Clock::time_point()> clock) { ClockFunction() = std::move(clock); }

VersionTable::Clock::time_point VersionTable::Now() {
    const auto& clock = ClockFunction();
    return clock ? clock() : Clock::now();
}

}  // namespace Tessel::Vela::Service
