#include "desktop/panels/DialogPanel.h"

#include "desktop/DesktopBackend.h"
#include "desktop/panels/ModalWindow.h"

#include <imgui.h>

#include <utility>

namespace Tessel::Engine::Desktop {

DialogPanel::DialogPanel(std::string title, std::string message, std::string ok, std::string cancel, std::string alt)
    : title(std::move(title)),
      message(std::move(message)),
      ok(std::move(ok)),
      cancel(std::move(cancel)),
      alt(std::move(alt)) {}

bool DialogPanel::Draw(bool escapePressed, bool returnPressed) {
    if (reply) return true;
    BeginModalWindow(title, "DialogPanel", 0.8f, 0.0f);
    ImGui::TextWrapped("%s", message.c_str());
    ImGui::Spacing();
    // "##" ids keep the buttons apart when two labels are equal (ImGui ids come from labels).
    if (ImGui::Button((ok + "##ok").c_str()) || returnPressed) reply = true;
    if (!cancel.empty()) {
        ImGui::SameLine();
        if (ImGui::Button((cancel + "##cancel").c_str())) reply = false;
        const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
        cancelCentre = std::make_pair((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f);
    }
    if (!alt.empty()) {
        ImGui::SameLine();
        if (ImGui::Button((alt + "##alt").c_str())) reply = false;
    }
    if (escapePressed && !reply) reply = false;
    ImGui::End();
    return reply.has_value();
}

bool RunDialogPanel(DesktopBackend& backend, const std::string& title, const std::string& message,
                    const std::string& ok, const std::string& cancel, const std::string& alt) {
    DialogPanel dialog(title, message, ok, cancel, alt);
    const bool answered =
        backend.RunModal([&dialog](const ModalKeys& keys) { return dialog.Draw(keys.escape, keys.enter); });
    return answered && dialog.answer().value_or(false);
}

}  // namespace Tessel::Engine::Desktop
