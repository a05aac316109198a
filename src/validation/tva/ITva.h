// ITva and IAnnotation: what every decoded annotation document offers, whatever its version.
//
// TvaDecoder::Decode returns the Tva record of the document's version (v0_3::Tva, v0_4::Tva or
// v0_5::Tva, see TvaV0_3.h, TvaV0_4.h, TvaV0_5.h) behind this interface; callers choose the loader by
// GetVersion() and then use the record of that version:
//     auto tva = TvaDecoder::Decode(text);
//     if (auto* v05 = dynamic_cast<v0_5::Tva*>(tva.get())) { ... }
// A document owns its annotations; pointers from GetAnnotations() live as long as the document and
// its annotation list are left unchanged. Not thread-safe; use a document from one thread at a time.
#pragma once

#include "validation/tva/Guid.h"
#include "validation/tva/Version.h"

#include <vector>

namespace Tessel::Vela::Tva {

class IAnnotation {
public:
    virtual ~IAnnotation() = default;
    // The annotation's "id".
    virtual Guid GetID() const = 0;

    // Through the interface, two annotations are equal when their ids are; the records' own == compares
    // every field.
    friend bool operator==(const IAnnotation& left, const IAnnotation& right) { return left.GetID() == right.GetID(); }

protected:
    IAnnotation() = default;
    IAnnotation(const IAnnotation&) = default;
    IAnnotation& operator=(const IAnnotation&) = default;
};

class ITva {
public:
    virtual ~ITva() = default;
    // The document's "version", as it was read (0.5.2 stays 0.5.2).
    virtual Version GetVersion() const = 0;
    // The document's annotations in document order.
    virtual std::vector<const IAnnotation*> GetAnnotations() const = 0;

    // Through the interface, two documents are equal when their versions are; the records' own == compares
    // every field.
    friend bool operator==(const ITva& left, const ITva& right) { return left.GetVersion() == right.GetVersion(); }

protected:
    ITva() = default;
    ITva(const ITva&) = default;
    ITva& operator=(const ITva&) = default;
};

}  // namespace Tessel::Vela::Tva
