// A scene whose tool is not part of this build: a text saying so and a button back to the menu.
#pragma once

#include <string>

namespace Tessel::Vela::Toolbox::Scenes {

void BuildUnavailableToolScene(const std::string& toolName);

}  // namespace Tessel::Vela::Toolbox::Scenes
