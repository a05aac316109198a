#include "desktop/panels/DesktopEditorServices.h"

#include "desktop/DesktopBackend.h"
#include "desktop/panels/DialogPanel.h"
#include "desktop/panels/FilePanel.h"
#include "desktop/panels/FolderListing.h"
#include "engine/platform/Application.h"

#include <utility>

namespace Tessel::Engine::Desktop {

DesktopEditorServices::DesktopEditorServices(std::vector<std::filesystem::path> fallbackFolders)
    : fallbackFolders(std::move(fallbackFolders)) {}

std::filesystem::path DesktopEditorServices::StartFolder(const std::string& directory,
                                                         const std::string& extension) const {
    std::vector<std::filesystem::path> candidates;
    candidates.emplace_back(directory);
    if (const auto last = lastChosenFolder.find(extension); last != lastChosenFolder.end())
        candidates.push_back(last->second);
    candidates.insert(candidates.end(), fallbackFolders.begin(), fallbackFolders.end());
    candidates.emplace_back(Application::persistentDataPath());
    return FirstExistingFolder(candidates);
}

Tessel::Optional<std::string> DesktopEditorServices::OpenFilePanel(const std::string& title,
                                                                   const std::string& directory,
                                                                   const std::string& extension) {
    DesktopBackend* backend = DesktopBackend::current();
    Tessel::Optional<std::string> chosen;
    if (!backend || !backend->isOpen() || HasFilePanelReply()) {
        chosen = EditorServices::OpenFilePanel(title, directory, extension);
    } else {
        lastFilePanelTitle = title;
        lastFilePanelExtension = extension;
        if (const auto file = RunFilePanel(*backend, title, StartFolder(directory, extension), extension))
            chosen = Tessel::Optional<std::string>::CreateSome(file->string());
    }
    if (chosen.OnSome() && !chosen.Value().empty())
        lastChosenFolder[extension] = std::filesystem::path(chosen.Value()).parent_path();
    return chosen;
}

bool DesktopEditorServices::DisplayDialog(const std::string& title, const std::string& message, const std::string& ok,
                                          const std::string& cancel, const std::string& alt) {
    DesktopBackend* backend = DesktopBackend::current();
    if (!backend || !backend->isOpen()) return EditorServices::DisplayDialog(title, message, ok, cancel, alt);
    return RunDialogPanel(*backend, title, message, ok, cancel, alt);
}

}  // namespace Tessel::Engine::Desktop
