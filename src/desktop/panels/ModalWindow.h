// ModalWindow: the frame shared by the desktop's modal panels (file-open panel, dialog): the window
// behind is dimmed and a fixed, focused ImGui window is centred over it.
//
// Thread affinity: main thread only.
#pragma once

#include <string>

namespace Tessel::Engine::Desktop {

// Begins the modal window (within an ImGui frame) at `widthFraction` of the display's width; a
// `heightFraction` of 0 fits the height to the content. `id` keeps the window's identity when the
// title changes. The caller ends it with ImGui::End().
void BeginModalWindow(const std::string& title, const char* id, float widthFraction, float heightFraction);

}  // namespace Tessel::Engine::Desktop
