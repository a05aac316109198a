// WorldFiles: reading the JSON files of a vela-localcloud world that the synthetic world writers
// consult (services.json, blockservices.json, tags/*.json). Pure apart from the files; thread-safe.
#pragma once

#include <simdjson.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace Tessel::AR::Synth {

// The file parsed with `parser` (the element lives as long as the parser's next parse). Throws
// std::runtime_error "<path>: <reason>" when it cannot be read, "<path>: not JSON: ..." when it is not.
simdjson::dom::element ParseWorldFile(simdjson::dom::parser& parser, const std::filesystem::path& path);

// The string member `key` of an object; empty when it is missing, not a string or `value` no object.
std::string StringMember(simdjson::dom::element value, std::string_view key);

// The block with uuid `blockId` in the "blocks" lists of a block storage services list (the content
// of blockservices.json); none when `storages` is no list or none lists it.
std::optional<simdjson::dom::element> FindListedBlock(simdjson::dom::element storages, const std::string& blockId);

}  // namespace Tessel::AR::Synth
