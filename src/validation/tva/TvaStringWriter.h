// String text of annotation documents.
//
// A string is written between double quotes. The characters " \ backspace, form feed, line feed,
// carriage return and tab are written as \" \\ \b \f \n \r \t; every other character outside the
// printable ASCII range 0x20-0x7E is written as \u and four lower-case hexadecimal digits of its UTF-16
// code unit (a character beyond U+FFFF as its surrogate pair), so that a name such as 入口 appears as
// \u5165\u53e3 and the written document is plain ASCII. The input is UTF-8; a byte that does not start a
// well-formed UTF-8 sequence is written as \ufffd (the replacement character).
// Stateless; callable from any thread.
#pragma once

#include <string>
#include <string_view>

namespace Tessel::Vela::Tva {

// Appends the quoted, escaped form of `text` to `out`.
void AppendQuotedString(std::string& out, std::string_view text);

std::string QuotedString(std::string_view text);

}  // namespace Tessel::Vela::Tva
