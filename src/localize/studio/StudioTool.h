// The authoring tool's parts that a localize toolbar works with inside the editor, as the desktop
// plays them: a studio tool (StudioTool) of a scene, the localization service it works on
// (ServiceSpace) and the map blocks it shows (BlockUserSpace: a block root whose direct children are
// Blocks, each standing for one block controller of the map holder). An annotation node of a studio
// scene carries an AnnotationPlaceholder while it can be shown.
//
// Ownership: components of the studio tool's objects; the references are weak. Thread affinity: main
// thread.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Ref.h"
#include "mapscene/BlockController.h"
#include "primitives/Optional.h"
#include "service/catalogue/CLSInfo.h"

namespace Tessel::Vela::Studio {

class StudioTool : public Engine::Component {
public:
    static constexpr const char* TypeName = "Tessel.Vela.Studio.StudioTool";
};

// The service the studio tool works on; none until one is chosen.
class ServiceSpace : public Engine::Component {
public:
    Optional<Service::CLSInfo> CLS;
};

// The studio's own block root; each direct child with a Block mirrors one block of the map holder.
class BlockUserSpace : public Engine::Component {
public:
    Engine::Ref<Engine::GameObject> Root;
};

class Block : public Engine::Component {
public:
    Engine::Ref<MapScene::BlockController> Controller;
};

class AnnotationPlaceholder : public Engine::Component {
public:
    bool Showable = true;
};

}  // namespace Tessel::Vela::Studio
