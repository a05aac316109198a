// ToolbarEditorControl: keeps the toolbars out of the authoring editor's way. When enabled it asks
// the editor to hide its object and the object's children in the scene view, marks each direct child
// as hidden in the hierarchy, and marks itself and any playback or record toolbar on the same object
// as hidden in the inspector. In a device build these requests have no effect (EditorDelegate).
// Ownership: a component of a toolbar's object. Thread affinity: main thread.
#pragma once

#include "engine/scene/Component.h"

namespace Tessel::Vela::Validation {

class ToolbarEditorControl : public Engine::Component {
protected:
    void OnEnable() override;
};

}  // namespace Tessel::Vela::Validation
