// DesktopEditorServices: the editor services of the desktop app, which plays the part of the
// authoring editor. While a window is open the file-open panel (FilePanel) and the modal dialog
// (DialogPanel) are drawn in it and the call waits for the user's answer; without a window
// (headless runs, tests) they answer from the queued replies as the base services do. A queued
// file reply (a scripted run's choice) answers before any panel is drawn, window or not.
//
// The panel starts in the folder the caller names; when that is empty or missing, in the folder of
// the file of that extension chosen last (as an editor's panel does), then the first existing folder of
// `fallbackFolders` (e.g. the recording's folder), then the persistent data folder, then the current
// folder.
//
// Thread affinity: main thread only.
#pragma once

#include "primitives/EditorDelegate.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace Tessel::Engine::Desktop {

class DesktopEditorServices : public Tessel::Vela::EditorServices {
public:
    explicit DesktopEditorServices(std::vector<std::filesystem::path> fallbackFolders = {});

    Tessel::Optional<std::string> OpenFilePanel(const std::string& title, const std::string& directory,
                                                const std::string& extension) override;
    bool DisplayDialog(const std::string& title, const std::string& message, const std::string& ok,
                       const std::string& cancel, const std::string& alt) override;

    // Where a panel for files with `extension` asked for `directory` starts.
    std::filesystem::path StartFolder(const std::string& directory, const std::string& extension = {}) const;

private:
    std::vector<std::filesystem::path> fallbackFolders;
    std::map<std::string, std::filesystem::path> lastChosenFolder;  // by extension
};

}  // namespace Tessel::Engine::Desktop
