// Helpers of the annotation-document suites: decoding into a version's record, and catching the
// decoder's and encoder's error texts.
#pragma once

#include "validation/tva/TvaDecoder.h"
#include "validation/tva/TvaEncoder.h"
#include "validation/tva/TvaError.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace Tessel::Vela::Tva::Testing {

// Decodes `text` and returns the record of version T; fails the test when it is another record.
template <class T> std::unique_ptr<T> DecodeAs(std::string_view text) {
    std::unique_ptr<ITva> tva = TvaDecoder::Decode(text);
    T* typed = dynamic_cast<T*>(tva.get());
    if (typed == nullptr) throw std::logic_error("decoded to another version: " + tva->GetVersion().ToString());
    tva.release();
    return std::unique_ptr<T>(typed);
}

// The text of the TvaError that `action` raises; "(no error)" when it raises none.
template <class Action> std::string ErrorOf(Action action) {
    try {
        action();
    } catch (const TvaError& error) {
        return error.what();
    }
    return "(no error)";
}

inline std::string DecodeError(std::string_view text) {
    return ErrorOf([&] { TvaDecoder::Decode(text); });
}

}  // namespace Tessel::Vela::Tva::Testing
