/*
 * Chooses the placement code by the document's concrete C++ type, not by comparing version
 * numbers; the version is read only for the error text.
 */
#include "validation/loaders/AnnotationDocumentLoader.h"

#include "validation/loaders/AnnotationLoaderV0_3.h"
#include "validation/loaders/AnnotationLoaderV0_4.h"
#include "validation/loaders/AnnotationLoaderV0_5.h"
#include "validation/tva/TvaError.h"

namespace Tessel::Vela::Validation {

void LoadAnnotationDocument(const Tva::ITva& tva, MapScene::BlockHolder& holder, const NodeMaker& nodeMaker,
                            const RouteMaker& routeMaker) {
    // Adapts the node maker to the box-only loaders. It holds nodeMaker by reference, so it must
    // not be kept beyond this call.
    const BoxMaker box = [&nodeMaker](const std::string& name) {
        return nodeMaker(name, MapScene::GeometryType::Cube, {});
    };
    if (const auto* v03 = dynamic_cast<const Tva::v0_3::Tva*>(&tva)) {
        AnnotationLoaderV0_3::LoadTva(*v03, holder, box);
    } else if (const auto* v04 = dynamic_cast<const Tva::v0_4::Tva*>(&tva)) {
        AnnotationLoaderV0_4::LoadTva(*v04, holder, box);
    } else if (const auto* v05 = dynamic_cast<const Tva::v0_5::Tva*>(&tva)) {
        AnnotationLoaderV0_5::LoadTva(*v05, holder, nodeMaker, routeMaker);
    } else {
        // Thrown before any loader has touched the holder, so an unsupported document leaves the
        // scene as it was.
        throw Tva::TvaError("Unsupported version: " + tva.GetVersion().ToString());
    }
}

}  // namespace Tessel::Vela::Validation
