// TvaEncoder: new annotation documents, and the document text of a Tva record.
//
//     auto tva = TvaEncoder::Create(0, 5);           // empty 0.5 document, generatedBy set
//     std::string text = TvaEncoder::Encode(*tva);   // compact JSON, exact to the byte
//
// The text is compact (no white space), keys in the order of the record declarations, kind markers
// ("type") first, empty optional fields left out, strings escaped to ASCII (TvaStringWriter.h), numbers
// in their shortest general form (TvaNumberWriter.h).
//
// Encode changes the document it is given, as its before-encode steps do: for 0.3 the block list is
// replaced by the blocks that some annotation's block parent refers to, in their order (a block that
// several annotations refer to is kept once; world-parented annotations keep no block alive);
// for 0.5 every node's stored transform is rebuilt from its full transform (StoreTransform).
//
// Failures raise TvaError: "Unsupported version: {major}.{minor}" from Create for anything but (0, 4)
// and (0, 5); "Unsupported version: {version}" from Encode for a document that is not a 0.3, 0.4 or 0.5
// record of that version; "unknown geometry" for a 0.5 node that is neither "cube" nor "point"; and
// "Cannot write a number that is not finite: ..." for NaN or infinity in any number field.
// Stateless; a document must not be used by another thread while it is being encoded.
#pragma once

#include "base/Version.h"
#include "validation/tva/ITva.h"

#include <memory>
#include <string>

namespace Tessel::Vela::Tva {

class TvaEncoder {
public:
    // "generatedBy" of documents made by Create(0, 5).
    static constexpr const char* GeneratedBy = "Tessel Vela Studio " VELA_VERSION_TEXT;

    // (0, 4): a 0.4 document with no annotations; (0, 5): a 0.5 document with no blocks and no
    // annotations and "generatedBy" set to GeneratedBy.
    static std::unique_ptr<ITva> Create(int major, int minor);

    // The document text of a 0.3, 0.4 or 0.5 document.
    static std::string Encode(ITva& tva);
};

}  // namespace Tessel::Vela::Tva
