// StringExtensions: text operations of the record text forms. Pure functions; thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace Tessel::Vela::Validation::Data::StringExtensions {

// Puts one tab in front of every line: splits at every line feed, prefixes each piece with a tab and
// joins the pieces with line feeds. An empty text gives a single tab; a text ending in a line feed gives
// a last line that is a single tab.
std::string Indent(std::string_view text);

}  // namespace Tessel::Vela::Validation::Data::StringExtensions
