// The validation menu scene "ValidationTool": sign-in, the profile, the choice of service and
// annotation set, the on-site question and the tip line, strung together by MainController. The views
// that talk to the service get `network`, the settings of the scene's owner.
#pragma once

#include "service/NetworkSettings.h"

namespace Tessel::Vela::Toolbox::Scenes {

void BuildValidationToolScene(const Service::NetworkSettings& network);

}  // namespace Tessel::Vela::Toolbox::Scenes
