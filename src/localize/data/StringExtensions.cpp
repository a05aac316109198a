/*
 * Builds the indented text in one pass, adding a tab at the start and after each copied line feed.
 */
#include "localize/data/StringExtensions.h"

namespace Tessel::Vela::Validation::Data::StringExtensions {

std::string Indent(std::string_view text) {
    std::string result;
    result.reserve(text.size() + 8);
    result += '\t';
    for (const char c : text) {
        result += c;
        if (c == '\n') result += '\t';
    }
    return result;
}

}  // namespace Tessel::Vela::Validation::Data::StringExtensions
