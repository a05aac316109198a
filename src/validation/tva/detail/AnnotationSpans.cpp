#include "validation/tva/detail/AnnotationSpans.h"

namespace Tessel::Vela::Tva::Detail {
namespace {

class SpanScanner {
public:
    explicit SpanScanner(std::string_view text) : text(text) {}

    std::optional<AnnotationSpans> Scan() {
        SkipSpace();
        if (!Take('{')) return std::nullopt;
        std::optional<AnnotationSpans> found;
        SkipSpace();
        if (Take('}')) return std::nullopt;
        for (;;) {
            SkipSpace();
            const std::size_t keyBegin = at;
            if (!SkipString()) return std::nullopt;
            const std::string_view key = text.substr(keyBegin + 1, at - keyBegin - 2);
            if (key.find('\\') != std::string_view::npos) return std::nullopt;
            SkipSpace();
            if (!Take(':')) return std::nullopt;
            SkipSpace();
            if (key == "annotations" && Peek() == '[') {
                if (found) return std::nullopt;
                found.emplace();
                if (!ScanItems(*found)) return std::nullopt;
            } else if (!SkipValue()) {
                return std::nullopt;
            }
            SkipSpace();
            if (Take(',')) continue;
            if (Take('}')) break;
            return std::nullopt;
        }
        return found;
    }

private:
    bool ScanItems(AnnotationSpans& spans) {
        spans.arrayBegin = at;
        ++at;  // '['
        SkipSpace();
        if (!Take(']')) {
            for (;;) {
                SkipSpace();
                const std::size_t begin = at;
                if (!SkipValue() || at == begin) return false;
                spans.items.push_back(text.substr(begin, at - begin));
                SkipSpace();
                if (Take(',')) continue;
                if (Take(']')) break;
                return false;
            }
        }
        spans.arrayEnd = at;
        return true;
    }

    char Peek() const { return at < text.size() ? text[at] : '\0'; }
    bool Take(char c) {
        if (Peek() != c) return false;
        ++at;
        return true;
    }
    void SkipSpace() {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r')) ++at;
    }
    bool SkipString() {
        if (!Take('"')) return false;
        while (at < text.size()) {
            const char c = text[at++];
            if (c == '\\') {
                ++at;
            } else if (c == '"') {
                return at <= text.size();
            }
        }
        return false;
    }
    bool SkipValue() {
        const char first = Peek();
        if (first == '"') return SkipString();
        if (first == '{' || first == '[') {
            std::size_t depth = 0;
            while (at < text.size()) {
                const char c = text[at];
                if (c == '"') {
                    if (!SkipString()) return false;
                    continue;
                }
                ++at;
                if (c == '{' || c == '[')
                    ++depth;
                else if ((c == '}' || c == ']') && --depth == 0)
                    return true;
            }
            return false;
        }
        while (at < text.size() && std::string_view(",]} \t\n\r").find(text[at]) == std::string_view::npos) ++at;
        return true;
    }

    std::string_view text;
    std::size_t at = 0;
};

}  // namespace

std::optional<AnnotationSpans> FindAnnotationSpans(std::string_view text) { return SpanScanner(text).Scan(); }

}  // namespace Tessel::Vela::Tva::Detail
