// ProfileView: who is signed in, the AR SDK versions, the AR settings of the settings file, the
// profiling switch and sign-out.
//
// Each time the view is shown it fills the user name and the versions, shows the three AR choice
// lists and the auto-focus switch from the settings (a change writes the setting at once), hides the
// profiling switch and asks the portal whether the user holds right 99: only a 200 answer shows the
// switch, set to `eToggle`; from then on flipping it sets `eToggle` and `eIdentifier` (the shown user
// name). Each time it is hidden it saves the settings file. Sign-out empties the sign-in of
// GlobalConfig and raises ExitLogin; the stored user name and password stay.
//
// Ownership: a component of the view's object; fields are weak references set in the scene, and
// `config` is the settings record the scene hands in. Thread affinity: main thread only.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Event.h"
#include "engine/scene/Ref.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "localize/Config.h"
#include "service/NetworkSettings.h"

#include <cstdint>
#include <string>

namespace Tessel::Vela::Toolbox {

class ProfileView : public Engine::Component {
public:
    Engine::Ref<Engine::Text> Username;
    Engine::Ref<Engine::Text> Version;
    Engine::Ref<Engine::Toggle> UseEToggle;
    Engine::Ref<Engine::Dropdown> AREngineDropdown;
    Engine::Ref<Engine::Dropdown> ARKitARCoreDropdown;
    Engine::Ref<Engine::Dropdown> AndroidARDropdown;
    Engine::Ref<Engine::Toggle> AutoFocusToggle;
    // Shown where the phone AR settings above do nothing (no phone AR back-end, no camera focus to
    // set): those switches are then shown but cannot be changed.
    Engine::Ref<Engine::Text> PhoneOnlyNote;
    static constexpr const char* PhoneOnlyText = "以上 AR 设置只在手机上生效，本平台不使用";
    Validation::Config* config = nullptr;
    // Where the account portal is (the right asked on each opening); the scene hands in its owner's.
    Service::NetworkSettings Network = Service::NetworkSettings::Defaults();

    Engine::Event<> ExitLogin;

    // The sign-out button's action.
    void ExitAccountLogin();
    // "TOUP <plugin version>\nOptic <AR engine version>".
    static std::string VersionText();

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void OnRightAnswer(std::uint32_t opening, bool holdsRight);

    std::uint32_t openings = 0;
    bool switchBound = false;
};

}  // namespace Tessel::Vela::Toolbox
