// Ids that become parts of file paths — map and block uuids, service app ids, tile names — come from
// outside (a world's files, a server's answers, records): before one names a file it must be an id
// by this grammar, so that "../../x", an absolute path or a hidden name never leads a reader or a
// writer out of its folder. The grammar: 1 to 128 characters, each a letter, a digit, '-' or '_'
// (uuids and the ids the services give all are); vela-localcloud holds its own ids to the same rule.
// Pure; thread-safe.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace Tessel::Engine {

inline constexpr std::size_t MaxPathIdLength = 128;

// True when `id` may be used as (a part of) a file name.
bool IsPathId(std::string_view id);

// Why `id` may not name a file — "the block id \"../x\" is not an id (1 to 128 letters, digits, '-'
// or '_')" with `what` naming it — or nothing when it may.
std::optional<std::string> PathIdProblem(std::string_view id, std::string_view what);

}  // namespace Tessel::Engine
