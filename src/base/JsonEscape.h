// The one JSON string escaper: every writer of JSON text puts its strings through it and keeps its
// own byte-exact form on top (indentation, numbers, key order).
//
// A string is written between double quotes; " \ backspace, form feed, line feed, carriage return
// and tab as \" \\ \b \f \n \r \t, other control characters as \u and four lower-case hexadecimal
// digits. Beyond that the two forms differ:
//   - Utf8: the other bytes go out as they are (the input is taken to be UTF-8);
//   - Ascii: every character outside printable ASCII 0x20-0x7E is written as \u of its UTF-16 code
//     unit (a character beyond U+FFFF as its surrogate pair), so 入口 appears as \u5165\u53e3 and the
//     text is plain ASCII; a byte that does not start a well-formed, shortest UTF-8 sequence of a
//     scalar value is written as \ufffd.
// Stateless; any thread.
#pragma once

#include <string>
#include <string_view>

namespace Tessel::Engine {

enum class JsonCharacters { Utf8, Ascii };

// Appends the quoted, escaped form of `text` to `out`.
void AppendJsonString(std::string& out, std::string_view text, JsonCharacters characters);

}  // namespace Tessel::Engine
