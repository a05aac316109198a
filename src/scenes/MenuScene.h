// The entry menu scene "VelaToolBoxMenu": a title and one button per tool, driven by VelaToolBoxMenu.
#pragma once

namespace Tessel::Vela::Toolbox::Scenes {

void BuildMenuScene();

}  // namespace Tessel::Vela::Toolbox::Scenes
