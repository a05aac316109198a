#include "shell/views/LoginView.h"

#include "base/AtomicFile.h"
#include "base/Log.h"
#include "engine/platform/Input.h"
#include "engine/platform/ProtectedStore.h"
#include "engine/platform/StoredSettings.h"
#include "engine/ui/Text.h"
#include "service/catalogue/DevCenter.h"
#include "shell/dialogs/MessageTip.h"

namespace Tessel::Vela::Toolbox {

using Engine::InputField;
using Engine::Log;
using Engine::ProtectedStore;
using Engine::StoredSettings;

Optional<std::string> LoginView::StoredPassword() {
    if (StoredSettings::HasKey(PasswordKey)) {
        // Left in clear text by an earlier installation: move it, and never keep it in clear, even
        // where the protected storage cannot take it (the user then types it once more).
        const std::string legacy = StoredSettings::GetString(PasswordKey);
        const bool moved = ProtectedStore::Set(PasswordKey, legacy);
        StoredSettings::DeleteKey(PasswordKey);
        Log::Info("Moved the stored password out of the stored settings{}",
                  moved ? " into the protected storage" : " (not remembered: no protected storage)");
        return legacy;
    }
    if (auto stored = ProtectedStore::Get(PasswordKey)) return *stored;
    return {};
}

void LoginView::Start() {
    if (Username) Username->SetText(StoredSettings::GetString(UsernameKey));
    if (Password) Password->SetText(StoredPassword().ValueOrDefault(""));
}

void LoginView::Update() {
    if (inFlight) return;
    if (Engine::Input::GetKeyDown(Engine::KeyCode::Tab) && Username && Password) {
        InputField* from = Username->isFocused() ? Username.Get() : Password.Get();
        InputField* to = from == Username.Get() ? Password.Get() : Username.Get();
        from->DeactivateInputField();
        to->ActivateInputField();
    } else if (Engine::Input::GetKeyDown(Engine::KeyCode::Return)) {
        Login();
    }
}

void LoginView::SetLocked(bool locked) {
    if (Username) Username->readOnly = locked;
    if (Password) Password->readOnly = locked;
    if (!Button) return;
    Button->SetInteractable(!locked);
    if (auto* label = Button->gameObject()->GetComponentInChildren<Engine::Text>(true)) {
        if (locked) {
            buttonCaption = label->text();
            label->SetText(WaitingCaption);
        } else if (!buttonCaption.empty()) {
            label->SetText(buttonCaption);
        }
    }
}

void LoginView::Login() {
    if (inFlight || !Username || !Password) return;
    const std::string username = Username->text();
    const std::string password = Password->text();
    if (username.empty() || password.empty()) {
        MessageTip::EnqueueMessage(EmptyFieldsTip, 3);
        return;
    }
    Service::AccountInfo account{username, password};
    SetLocked(true);
    inFlight = true;
    Engine::Ref<LoginView> self = this;
    Service::DevCenter::SignIn(Network, account,
                               [self, username, password](const Service::DevCenter::SignInOutcome& outcome) {
                                   if (self) self->OnAnswer(username, password, outcome);
                               });
}

void LoginView::OnAnswer(const std::string& username, const std::string& password,
                         const Service::DevCenter::SignInOutcome& outcome) {
    inFlight = false;
    SetLocked(false);
    const Optional<Service::AccessInfo>& access = outcome.access;
    const Optional<std::string>& token = outcome.token;
    if (access.OnNone()) {
        using Failure = Service::DevCenter::SignInFailure;
        MessageTip::EnqueueMessage(outcome.failure == Failure::Unreachable ? UnreachableTip
                                   : outcome.failure == Failure::BadAnswer ? BadAnswerTip
                                                                           : FailedTip,
                                   3);
        return;
    }
    StoredSettings::SetString(UsernameKey, username);
    ProtectedStore::Set(PasswordKey, password);
    if (config && config->eIdentifier != username) {
        config->eToggle = false;
        config->eIdentifier = username;
        try {
            config->Save();
        } catch (const Engine::FileError& error) {
            Log::Error("The settings could not be saved: {}", error.what());
        }
    }
    LoginSuccessed.Raise(access.Value(), token);
}

}  // namespace Tessel::Vela::Toolbox
