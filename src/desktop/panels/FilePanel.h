// FilePanel: the desktop's file-open panel, drawn with Dear ImGui over the window's last frame. It
// lists one folder (FolderListing: folders first, then files with the wanted extension); a click
// selects, a double click enters a folder or chooses a file, "Up" goes to the parent, Return opens
// the selection and Escape cancels.
//
// RunFilePanel is synchronous, as native dialogs are: it runs the window's nested frame loop
// (DesktopBackend::RunModal) until the user chooses or cancels; closing the window cancels it (and
// ends the frame loop). The engine does not step meanwhile.
//
// Thread affinity: main thread only.
#pragma once

#include "desktop/panels/FolderListing.h"

#include <filesystem>
#include <optional>
#include <string>

namespace Tessel::Engine::Desktop {

class DesktopBackend;

class FilePanel {
public:
    FilePanel(std::string title, const std::filesystem::path& start, std::string extension);

    // Draws one frame of the panel (within an ImGui frame); true once the user has answered.
    bool Draw(bool escapePressed, bool returnPressed);

    void Enter(const std::filesystem::path& folder);
    const FolderListing& listing() const { return current; }
    // The chosen file after an answer; none when cancelled.
    const std::optional<std::filesystem::path>& chosen() const { return choice; }

private:
    void Choose(const FolderEntry& entry);

    std::string title, extension;
    FolderListing current;
    int selected = -1;
    std::optional<std::filesystem::path> choice;
    bool answered = false;
};

// Shows the panel in `backend`'s window; the chosen file, or none when cancelled.
std::optional<std::filesystem::path> RunFilePanel(DesktopBackend& backend, const std::string& title,
                                                  const std::filesystem::path& start, const std::string& extension);

}  // namespace Tessel::Engine::Desktop
