// UTF-8 helpers for text controls: splitting a text into code points and joining them back.
// Invalid bytes decode as U+FFFD so that a malformed text never breaks a control. Pure functions.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Tessel::Engine::Utf8 {

std::vector<char32_t> Decode(std::string_view text);
std::string Encode(char32_t codePoint);
std::string Encode(const std::vector<char32_t>& codePoints);
// Number of code points.
std::size_t Length(std::string_view text);

}  // namespace Tessel::Engine::Utf8
