// LoginView: signs the user in to the account portal and remembers the credentials for the next
// start — the user name in the stored settings ("Username"), the password in the protected
// credential storage ("Password"; never in clear text: where no Secret Service answers it is not
// remembered at all). A password an earlier installation left in the stored settings is moved out
// of them when the view starts.
//
// Sign-in (the button, or Return while the view is shown): both fields must be filled (else the tip
// "请填写用户名或密码"); the inputs and the button are locked until the portal answers; success stores
// the credentials, switches profiling off when another user signs in (saving the settings file) and
// raises LoginSuccessed; failure shows "用户名或密码错误" and changes nothing stored. Tab moves the
// focus between the two fields.
//
// Ownership: a component of the view's object; fields are weak references set in the scene, and
// `config` is the settings record the scene hands in (it outlives every scene).
// Thread affinity: main thread only; the portal's answer arrives through the Invoker.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Event.h"
#include "engine/scene/Ref.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "localize/Config.h"
#include "primitives/Optional.h"
#include "service/AccessInfo.h"
#include "service/NetworkSettings.h"

#include <string>

namespace Tessel::Vela::Toolbox {

class LoginView : public Engine::Component {
public:
    static constexpr const char* UsernameKey = "Username";
    static constexpr const char* PasswordKey = "Password";
    static constexpr const char* EmptyFieldsTip = "请填写用户名或密码";
    static constexpr const char* FailedTip = "用户名或密码错误";

    Engine::Ref<Engine::InputField> Username;
    Engine::Ref<Engine::InputField> Password;
    Engine::Ref<Engine::Button> Button;
    Validation::Config* config = nullptr;
    // Where the account portal is; the scene hands in its owner's settings.
    Service::NetworkSettings Network = Service::NetworkSettings::Defaults();

    // Raised once per successful sign-in with the access record and the token.
    Engine::Event<const Service::AccessInfo&, const Optional<std::string>&> LoginSuccessed;

    void Login();
    bool signingIn() const { return inFlight; }

    // The stored password, moving one left in the stored settings into the protected storage.
    static Optional<std::string> StoredPassword();

protected:
    void Start() override;
    void Update() override;

private:
    void SetLocked(bool locked);
    void OnAnswer(const std::string& username, const std::string& password, const Optional<Service::AccessInfo>& access,
                  const Optional<std::string>& token);

    bool inFlight = false;
};

}  // namespace Tessel::Vela::Toolbox
