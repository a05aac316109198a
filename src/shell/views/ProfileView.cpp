#include "shell/views/ProfileView.h"

#include "ar/runtime/Engine.h"
#include "base/AtomicFile.h"
#include "base/Log.h"
#include "engine/platform/Application.h"
#include "engine/platform/StoredSettings.h"
#include "engine/scene/GameObject.h"
#include "primitives/OpticPackage.h"
#include "service/account/GetRightRequest.h"
#include "service/account/GlobalConfig.h"
#include "shell/views/LoginView.h"

#include <initializer_list>
#include <memory>

namespace Tessel::Vela::Toolbox {

using Engine::Dropdown;
using Engine::Ref;

std::string ProfileView::VersionText() {
    return std::string("TOUP ") + OpticPackage::Version + "\nOptic " + AR::Engine::versionString();
}

void ProfileView::Awake() {
    // Choices write the settings at once; the file is saved when the view closes.
    Ref<ProfileView> self = this;
    const auto bind = [&](const Ref<Dropdown>& list, std::int32_t Validation::Config::*setting) {
        if (!list) return;
        list->onValueChanged.Add([self, setting](int value) {
            if (self && self->config) self->config->*setting = value;
        });
    };
    bind(AREngineDropdown, &Validation::Config::arengine);
    bind(ARKitARCoreDropdown, &Validation::Config::arkitarcore);
    bind(AndroidARDropdown, &Validation::Config::androidar);
    if (AutoFocusToggle)
        AutoFocusToggle->onValueChanged.Add([self](bool on) {
            if (self && self->config) self->config->autoFocus = on;
        });
    if (UseEToggle)
        UseEToggle->onValueChanged.Add([self](bool on) {
            if (!self || !self->config || !self->switchBound) return;
            self->config->eToggle = on;
            self->config->eIdentifier = self->Username ? self->Username->text() : std::string();
        });
}

void ProfileView::OnEnable() {
    const std::uint32_t opening = ++openings;
    switchBound = false;
    if (Username) Username->SetText(Engine::StoredSettings::GetString(LoginView::UsernameKey));
    if (Version) Version->SetText(VersionText());
    if (config) {
        if (AREngineDropdown) AREngineDropdown->SetValueWithoutNotify(config->arengine);
        if (ARKitARCoreDropdown) ARKitARCoreDropdown->SetValueWithoutNotify(config->arkitarcore);
        if (AndroidARDropdown) AndroidARDropdown->SetValueWithoutNotify(config->androidar);
        if (AutoFocusToggle) AutoFocusToggle->SetIsOnWithoutNotify(config->autoFocus);
    }
    // The phone AR back-ends and their focus exist only on phones: elsewhere the switches do nothing.
    const bool phone = Engine::Application::isMobilePlatform();
    for (Engine::Selectable* control : std::initializer_list<Engine::Selectable*>{
             AREngineDropdown.Get(), ARKitARCoreDropdown.Get(), AndroidARDropdown.Get(), AutoFocusToggle.Get()}) {
        if (control) control->SetInteractable(phone);
    }
    if (PhoneOnlyNote) {
        PhoneOnlyNote->SetText(PhoneOnlyText);
        PhoneOnlyNote->gameObject()->SetActive(!phone);
    }
    if (UseEToggle) UseEToggle->gameObject()->SetActive(false);

    auto request = std::make_shared<Service::GetRightRequest>(Network);
    request->Token(GlobalConfig::Token.ValueOrDefault(""));
    Ref<ProfileView> self = this;
    request->Send([self, opening](bool holdsRight) {
        if (self) self->OnRightAnswer(opening, holdsRight);
    });
}

void ProfileView::OnRightAnswer(std::uint32_t opening, bool holdsRight) {
    // An answer for an earlier opening, or one that arrives while the view is closed, is stale.
    if (opening != openings || !isActiveAndEnabled() || !UseEToggle) return;
    UseEToggle->gameObject()->SetActive(holdsRight);
    if (config) UseEToggle->SetIsOnWithoutNotify(config->eToggle);
    switchBound = true;
}

void ProfileView::OnDisable() {
    if (!config) return;
    try {
        config->Save();
    } catch (const Engine::FileError& error) {
        Engine::Log::Error("The settings could not be saved: {}", error.what());
    }
}

void ProfileView::ExitAccountLogin() {
    GlobalConfig::AccessInfo = {};
    GlobalConfig::Token = {};
    ExitLogin.Raise();
}

}  // namespace Tessel::Vela::Toolbox
