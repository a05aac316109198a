// The app's scene registry: every scene name the toolbox loads, with the builder of its objects.
#pragma once

#include "scenes/ValidationToolARScene.h"
#include "service/NetworkSettings.h"

namespace Tessel::Vela::Toolbox::Scenes {

// Registers the menu, the validation scenes and the recording scenes with the scene manager.
// Call once after every engine reset, before the first load.
// `network` is where the scenes' service clients connect (the app's settings); `frameSource` is the
// desktop's live input of the AR scenes.
void RegisterToolboxScenes(const Service::NetworkSettings& network,
                           DesktopFrameSource frameSource = DesktopFrameSource::Automatic);

// Text shown by a scene whose tool is not part of this build.
inline constexpr const char* UnavailableToolText = "此版本暂不提供该工具";

}  // namespace Tessel::Vela::Toolbox::Scenes
