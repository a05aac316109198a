// SizeText: "WIDTHxHEIGHT" as the command line gives sizes (pictures, the window). Pure.
#pragma once

#include <optional>
#include <string_view>
#include <utility>

namespace Tessel::Vela::Toolbox::App {

// WIDTHxHEIGHT, each side one to five decimal digits; nullopt for anything else.
std::optional<std::pair<int, int>> ParseSize(std::string_view text);

}  // namespace Tessel::Vela::Toolbox::App
