// The localize toolbar's canvas, as the validation scene and the command-line replay make it: a
// screen-overlay canvas with the status panel ("StatusLB" in its panel, bottom left), the extra panel
// ("StatusRB", bottom right), the indicator "StatusIndicator", and a row of toggles: "ResolveToggle"
// (on: localization paused; starts on), "StabilizerToggle", "SaveToggle", "RecordToggle", "Status"
// (show the panels; starts on). The LocalizeToolbar component is added by whoever instantiates it.
// Thread affinity: main thread.
#pragma once

#include "engine/scene/Prefab.h"

namespace Tessel::Vela::Toolbox::Scenes {

Engine::Prefab LocalizeToolbarTemplate();

}  // namespace Tessel::Vela::Toolbox::Scenes
