// Text from outside — a server's error message, a service or recording name, a record read from a
// file — on its way to a terminal: control characters would reach the terminal as commands (an
// escape sequence retitles or clears it, a carriage return overwrites the line), so they are shown as
// "\xNN" instead. Line feeds and tabs stay; so does every other character, UTF-8 included, except the
// C1 controls (U+0080 to U+009F), which some terminals also obey. Pure; thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace Tessel::Engine {

std::string ForTerminal(std::string_view text);

}  // namespace Tessel::Engine
