// Application: process-wide facts about the running app — the runtime platform, whether it runs in the
// authoring editor, the persistent data folder, product name, app and engine versions, identifier —
// and the quit request. Every value has a setter so that a test can run "as Android" or in a fresh
// data folder; Reset() restores the defaults of this process (every engine Reset() calls it).
// Thread-safe (values are copied out under a lock); in practice set on the main thread at start-up.
#pragma once

#include "engine/platform/RuntimePlatform.h"

#include <filesystem>
#include <string>

namespace Tessel::Engine {

class Application {
public:
    static RuntimePlatform platform();
    // True on the editor platforms (LinuxEditor, ...); follows SetPlatform.
    static bool isEditor();
    static bool isMobilePlatform();  // Android or IPhonePlayer

    // Default: $XDG_DATA_HOME/<productName>, else $HOME/.local/share/<productName>.
    static std::filesystem::path persistentDataPath();
    static std::string productName();
    static std::string companyName();
    static std::string version();        // the app's version text
    static std::string engineVersion();  // the engine runtime's version text
    static std::string identifier();     // reverse-domain app identifier

    static void SetPlatform(RuntimePlatform platform);
    // An empty path restores the default derived from the product name.
    static void SetPersistentDataPath(const std::filesystem::path& path);
    static void SetProductName(const std::string& name);
    static void SetCompanyName(const std::string& name);
    static void SetVersion(const std::string& text);
    static void SetEngineVersion(const std::string& text);
    static void SetIdentifier(const std::string& text);

    // Asks the frame loop to stop after the current frame (FrameLoop::Quit). Main thread.
    static void Quit();
    static bool quitRequested();

    // Restores every value to its process default and clears the quit request.
    static void Reset();

    // The default persistent data folder for a product, from the XDG environment.
    static std::filesystem::path DefaultPersistentDataPath(const std::string& productName);
};

}  // namespace Tessel::Engine
