#include "desktop/panels/ModalWindow.h"

#include <imgui.h>

namespace Tessel::Engine::Desktop {

void BeginModalWindow(const std::string& title, const char* id, float widthFraction, float heightFraction) {
    const ImGuiIO& io = ImGui::GetIO();
    // Dim the window behind the panel: it is modal.
    ImGui::GetBackgroundDrawList()->AddRectFilled(ImVec2(0, 0), io.DisplaySize, IM_COL32(0, 0, 0, 140));
    ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.5f, io.DisplaySize.y * 0.5f), ImGuiCond_Always,
                            ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(ImVec2(io.DisplaySize.x * widthFraction, io.DisplaySize.y * heightFraction),
                             ImGuiCond_Always);
    ImGui::SetNextWindowFocus();
    const std::string windowName = title + "###" + id;
    // A zero height makes ImGui fit that axis to the content each frame.
    ImGui::Begin(windowName.c_str(), nullptr,
                 ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                     ImGuiWindowFlags_NoSavedSettings);
}

}  // namespace Tessel::Engine::Desktop
