// The validation menu scene "ValidationTool": sign-in, the profile, the choice of service and
// annotation set, the on-site question and the tip line, strung together by MainController.
#pragma once

namespace Tessel::Vela::Toolbox::Scenes {

void BuildValidationToolScene();

}  // namespace Tessel::Vela::Toolbox::Scenes
