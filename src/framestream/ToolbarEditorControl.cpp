#include "framestream/ToolbarEditorControl.h"

#include "engine/scene/GameObject.h"
#include "framestream/playback/TFSPlaybackToolbar.h"
#include "framestream/record/TFSRecordToolbar.h"
#include "primitives/EditorDelegate.h"

namespace Tessel::Vela::Validation {

void ToolbarEditorControl::OnEnable() {
    EditorDelegate::SetHiddenInSceneView(gameObject(), true);
    // Goes one level deep, so grandchildren get no request of their own, and a child added later
    // waits for the next enabling.
    for (Engine::GameObject* child : gameObject()->children()) EditorDelegate::SetHiddenInHierarchy(child);
    EditorDelegate::SetHiddenInInspector(this);
    if (auto* playback = gameObject()->GetComponent<TFSPlaybackToolbar>())
        EditorDelegate::SetHiddenInInspector(playback);
    if (auto* record = gameObject()->GetComponent<TFSRecordToolbar>()) EditorDelegate::SetHiddenInInspector(record);
}

}  // namespace Tessel::Vela::Validation
