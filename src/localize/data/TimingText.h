// TimingText: the timing numbers of an answer's extra information (LocalizationResponse's
// `extraInfoParsed`) as lines of text, one way for the record's text form and for the answer panel,
// which differ only in how a number is written. Pure; thread-safe.
//
// The entries are grouped by their leading lower-case letters a to z ("loc" of "locDecode"; keys
// without any are skipped), the rest of the key naming the entry ("Total" when nothing is left;
// groups and entries in first-seen order, a repeated name overwrites in place). Per group except
// "delay": a line "<group>: <its Total>" and a tab-indented line "<entry>: <value>" per entry whose
// name lacks "Total", each ending in a line feed; last "delay: <its Total>" with no line feed. A
// group without a "Total" entry heads its line with "-".
#pragma once

#include "localize/json/OrderedDictionary.h"

#include <functional>
#include <string>
#include <string_view>

namespace Tessel::Vela::Validation::Data {

// Writes one number; `entry` is its name within the group ("Total" for a group's heading).
using TimingValueText = std::function<std::string(std::string_view entry, double value)>;

std::string TimingText(const OrderedDictionary<double>& timings, const TimingValueText& value);

}  // namespace Tessel::Vela::Validation::Data
