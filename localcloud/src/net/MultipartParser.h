// Reading a multipart/form-data request body (RFC 7578) into its parts, in wire order: each part's
// name and file name from its Content-Disposition, its Content-Type and its bytes. A body that does
// not end with the closing delimiter, or a part without a name, is refused as a whole.
//
// Pure functions; thread-safe.
#pragma once

#include "routes/Exchange.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Tessel::Vela::LocalCloud {

class MultipartParser {
public:
    // The boundary parameter of a multipart/form-data Content-Type (quotes removed), or nothing.
    static std::optional<std::string> BoundaryOf(std::string_view contentType);

    // The parts of `body`; nothing when the body is malformed.
    static std::optional<std::vector<FormPart>> Parse(std::string_view body, std::string_view boundary);
};

}  // namespace Tessel::Vela::LocalCloud
