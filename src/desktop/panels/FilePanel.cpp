#include "desktop/panels/FilePanel.h"

#include "desktop/DesktopBackend.h"
#include "desktop/panels/ModalWindow.h"

#include <imgui.h>

#include <utility>

namespace Tessel::Engine::Desktop {

FilePanel::FilePanel(std::string title, const std::filesystem::path& start, std::string extension)
    : title(std::move(title)), extension(std::move(extension)) {
    Enter(start);
}

void FilePanel::Enter(const std::filesystem::path& folder) {
    std::error_code failure;
    auto absolute = std::filesystem::absolute(folder, failure).lexically_normal();
    if (failure) absolute = folder;
    // "/a/b/" normalises with an empty file name; keep the folder's own name as the last part.
    if (absolute.has_relative_path() && absolute.filename().empty()) absolute = absolute.parent_path();
    current = ListFolder(absolute, extension);
    selected = -1;
}

void FilePanel::Choose(const FolderEntry& entry) {
    const auto path = current.folder / entry.name;
    if (entry.folder) {
        Enter(path);
    } else {
        choice = path;
        answered = true;
    }
}

bool FilePanel::Draw(bool escapePressed, bool returnPressed) {
    if (answered) return true;
    BeginModalWindow(title, "FilePanel", 0.9f, 0.7f);
    if (ImGui::Button("Up") && current.folder.has_parent_path() && current.folder != current.folder.parent_path())
        Enter(current.folder.parent_path());
    ImGui::SameLine();
    ImGui::TextUnformatted(current.folder.string().c_str());
    if (!extension.empty())
        ImGui::TextDisabled("Files: *.%s", extension.front() == '.' ? extension.c_str() + 1 : extension.c_str());

    const float footer = ImGui::GetFrameHeightWithSpacing() + ImGui::GetStyle().ItemSpacing.y;
    ImGui::BeginChild("entries", ImVec2(0, -footer), true);
    std::optional<FolderEntry> activated;
    if (!current.error.empty()) {
        ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(240, 90, 90, 255));
        ImGui::TextWrapped("%s", current.error.c_str());
        ImGui::PopStyleColor();
    } else if (current.entries.empty()) {
        ImGui::TextDisabled("(no folders or matching files here)");
    }
    for (int i = 0; i < static_cast<int>(current.entries.size()); ++i) {
        const FolderEntry& entry = current.entries[static_cast<std::size_t>(i)];
        const std::string label =
            (entry.folder ? "[+] " + entry.name + "/" : "    " + entry.name) + "##" + std::to_string(i);
        if (ImGui::Selectable(label.c_str(), selected == i, ImGuiSelectableFlags_AllowDoubleClick)) {
            selected = i;
            if (ImGui::IsMouseDoubleClicked(0)) activated = entry;
        }
    }
    ImGui::EndChild();

    const bool haveSelection = selected >= 0 && selected < static_cast<int>(current.entries.size());
    if (ImGui::Button("Open") || returnPressed) {
        if (haveSelection) activated = current.entries[static_cast<std::size_t>(selected)];
    }
    ImGui::SameLine();
    if (ImGui::Button("Cancel") || escapePressed) answered = true;
    ImGui::End();
    if (activated && !answered) Choose(*activated);
    return answered;
}

std::optional<std::filesystem::path> RunFilePanel(DesktopBackend& backend, const std::string& title,
                                                  const std::filesystem::path& start, const std::string& extension) {
    FilePanel panel(title, start, extension);
    const bool answered =
        backend.RunModal([&panel](const ModalKeys& keys) { return panel.Draw(keys.escape, keys.enter); });
    return answered ? panel.chosen() : std::nullopt;
}

}  // namespace Tessel::Engine::Desktop
