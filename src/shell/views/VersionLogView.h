// VersionLogView: a label that shows the toolbox version when it starts.
// Ownership: a component of the label's object. Thread affinity: main thread only.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/ui/Text.h"

namespace Tessel::Vela::Toolbox {

class VersionLogView : public Engine::Component {
public:
    Engine::Ref<Engine::Text> Version;

protected:
    void Start() override;
};

}  // namespace Tessel::Vela::Toolbox
