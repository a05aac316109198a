// LoginView: signs the user in to the account portal and remembers the credentials for the next
// start — the user name in the stored settings ("Username"), the password in the protected
// credential storage ("Password"; never in clear text: where no Secret Service answers it is not
// remembered at all). A password an earlier installation left in the stored settings is moved out
// of them when the view starts.
//
// Sign-in (the button, or Return while the view is shown): both fields must be filled (else the tip
// "请填写用户名或密码"); the inputs and the button are locked until the portal answers; success stores
// the credentials, switches profiling off when another user signs in (saving the settings file) and
// raises LoginSuccessed; failure changes nothing stored and says why: "用户名或密码错误" when the portal
// refused the credentials, "无法连接服务器，请检查网络" when it could not be reached, and
// "服务器应答有误，请稍后再试" for an answer that is no sign-in answer. While the portal is asked, the
// button says "正在登录…". Tab moves the focus between the two fields.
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
#include "service/account/AccessInfo.h"
#include "service/catalogue/DevCenter.h"
#include "service/NetworkSettings.h"

#include <string>

namespace Tessel::Vela::Toolbox {

class LoginView : public Engine::Component {
public:
    static constexpr const char* UsernameKey = "Username";
    static constexpr const char* PasswordKey = "Password";
    static constexpr const char* EmptyFieldsTip = "请填写用户名或密码";
    static constexpr const char* FailedTip = "用户名或密码错误";
    static constexpr const char* UnreachableTip = "无法连接服务器，请检查网络";
    static constexpr const char* BadAnswerTip = "服务器应答有误，请稍后再试";
    static constexpr const char* WaitingCaption = "正在登录…";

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
    void OnAnswer(const std::string& username, const std::string& password,
                  const Service::DevCenter::SignInOutcome& outcome);

    bool inFlight = false;
    std::string buttonCaption;  // the button's own caption, shown again when the answer came
};

}  // namespace Tessel::Vela::Toolbox
