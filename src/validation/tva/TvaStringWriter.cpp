#include "validation/tva/TvaStringWriter.h"

#include "base/JsonEscape.h"

namespace Tessel::Vela::Tva {

void AppendQuotedString(std::string& out, std::string_view text) {
    Engine::AppendJsonString(out, text, Engine::JsonCharacters::Ascii);
}

std::string QuotedString(std::string_view text) {
    std::string out;
    // Room for the text and its two quotes; escapes may make it grow further.
    out.reserve(text.size() + 2);
    AppendQuotedString(out, text);
    return out;
}

}  // namespace Tessel::Vela::Tva
