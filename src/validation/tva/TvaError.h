// TvaError: the one error type raised by annotation-document decoding, encoding and the property
// accessors. Its text is the message shown to the user (and, for the documented failures such as
// "Unsupported version: 1.0", exactly that text). Nothing is ever returned in part when one is thrown.
#pragma once

#include <stdexcept>
#include <string>

namespace Tessel::Vela::Tva {

class TvaError : public std::runtime_error {
public:
    explicit TvaError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace Tessel::Vela::Tva
