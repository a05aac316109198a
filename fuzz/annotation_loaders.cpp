// Feeds arbitrary annotation documents through the decoder into the loader of their version. A load
// either finishes or stops with one of the documented errors (TvaError, MapSceneError,
// AnnotationLoadError); it never crashes, and every node it placed hangs below the block root.
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "base/Log.h"
#include "mapscene/AnnotationNode.h"
#include "mapscene/BlockHolder.h"
#include "mapscene/MapSceneError.h"
#include "validation/loaders/AnnotationLoadError.h"
#include "validation/loaders/AnnotationLoaderV0_3.h"
#include "validation/loaders/AnnotationLoaderV0_4.h"
#include "validation/loaders/AnnotationLoaderV0_5.h"
#include "validation/tva/TvaDecoder.h"
#include "validation/tva/TvaError.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

namespace {

using namespace Tessel;
using Engine::GameObject;

// Picks the loader by the concrete type behind the interface, since each version's LoadTva takes
// its own document class. A type that matches no branch loads nothing, and the caller's checks
// still run.
void Load(const Vela::Tva::ITva& tva, MapScene::BlockHolder& holder) {
    const auto box = [](const std::string& name) { return GameObject::Create(name); };
    if (const auto* v03 = dynamic_cast<const Vela::Tva::v0_3::Tva*>(&tva)) {
        Vela::Validation::AnnotationLoaderV0_3::LoadTva(*v03, holder, box);
    } else if (const auto* v04 = dynamic_cast<const Vela::Tva::v0_4::Tva*>(&tva)) {
        Vela::Validation::AnnotationLoaderV0_4::LoadTva(*v04, holder, box);
    } else if (const auto* v05 = dynamic_cast<const Vela::Tva::v0_5::Tva*>(&tva)) {
        // This loader takes two factories: the first uses only the name and ignores the geometry
        // type and optional string, the second ignores its flag and names every object "Route".
        Vela::Validation::AnnotationLoaderV0_5::LoadTva(
            *v05, holder,
            [](const std::string& name, MapScene::GeometryType, const Optional<std::string>&) {
                return GameObject::Create(name);
            },
            [](bool) { return GameObject::Create("Route"); });
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A static initializer runs once per process, so only the first input pays for switching the
    // echo off.
    static const bool quiet = [] {
        Engine::Log::SetEchoToStandardError(false);
        return true;
    }();
    (void)quiet;
    // Declared outside the try block because the node count check after the load still needs the
    // document.
    std::unique_ptr<Vela::Tva::ITva> tva;
    try {
        tva = Vela::Tva::TvaDecoder::Decode(std::span<const std::uint8_t>(data, size));
    } catch (const Vela::Tva::TvaError&) {
        return 0;
    }
    Engine::Reset();
    auto* holder = GameObject::Create("MapHolder")->AddComponent<MapScene::BlockHolder>();
    holder->BlockRoot()->SetLocation(MapScene::Location{31.2304, 121.4737, 4});
    try {
        // The handlers below are empty so that a load stopped halfway still reaches the checks;
        // any other exception type escapes and ends the run.
        Load(*tva, *holder);
    } catch (const Vela::Tva::TvaError&) {
    } catch (const MapScene::MapSceneError&) {
    } catch (const Vela::Validation::AnnotationLoadError&) {}
    const auto nodes = holder->BlockRoot()->AnnotationNodes();
    // An upper bound, not an equality: with 5 annotations, 2 nodes pass but 6 abort.
    if (nodes.size() > tva->GetAnnotations().size()) std::abort();
    for (MapScene::AnnotationNode* node : nodes) {
        if (!node->transform()->IsChildOf(holder->BlockRoot()->transform())) std::abort();
    }
    // Comes after the checks, which still use the holder and nodes through raw pointers.
    Engine::Reset();
    return 0;
}
