#include "shell/controllers/MainController.h"

#include "ar/runtime/XRSubsystems.h"
#include "base/AtomicFile.h"
#include "base/Log.h"
#include "engine/platform/XRLoader.h"
#include "engine/scene/GameObject.h"
#include "service/account/GlobalConfig.h"
#include "shell/dialogs/MessageTip.h"
#include "shell/controllers/SceneLoader.h"

namespace Tessel::Vela::Toolbox {

using Engine::Ref;

void MainController::Start() {
    Ref<MainController> self = this;
    if (LoginView)
        LoginView->LoginSuccessed.Add([self](const Service::AccessInfo& access, const Optional<std::string>& token) {
            if (self) self->OnLoginSuccessed(access, token);
        });
    if (ProfileView)
        ProfileView->ExitLogin.Add([self] {
            if (self) self->OnExitLogin();
        });
    if (AnnotationSelectionView)
        AnnotationSelectionView->AnnotationSelected.Add([self] {
            if (self) self->OnAnnotationSelected();
        });
    if (GlobalConfig::SignedIn()) {
        ShowView(LoginView.Get(), false);
        ShowView(AnnotationSelectionView.Get(), true);
    }
}

void MainController::ShowView(Engine::Component* view, bool visible) {
    if (view) view->gameObject()->SetActive(visible);
}

void MainController::OnLoginSuccessed(const Service::AccessInfo& access, const Optional<std::string>& token) {
    GlobalConfig::SignIn(access, token);
    MessageTip::Dismiss();  // a failed try's "用户名或密码错误" must not cover the list
    ShowView(LoginView.Get(), false);
    ShowView(AnnotationSelectionView.Get(), true);
    if (config && config->firstUse) {
        ShowView(ProfileView.Get(), true);
        config->firstUse = false;
        try {
            config->Save();
        } catch (const Engine::FileError& error) {
            Engine::Log::Error("The settings could not be saved: {}", error.what());
        }
    }
}

void MainController::OnExitLogin() {
    GlobalConfig::SignOut();
    MessageTip::Dismiss();
    ShowView(ProfileView.Get(), false);
    ShowView(LoginView.Get(), true);
    ShowView(AnnotationSelectionView.Get(), false);
}

void MainController::OnAnnotationSelected() {
    if (!SelectionTipView) return;
    Ref<MainController> self = this;
    SelectionTipView->Show(OnSiteQuestion, {"是", "否"}, [self](int index) {
        if (self) self->OnSiteAnswer(index);
    });
}

void MainController::OnSiteAnswer(int index) {
    GlobalConfig::AllowNoTfsRemote = index == 1;
    AR::XRSubsystems::Register();
    if (!Engine::XRLoader::InitializeLoader())
        Engine::Log::Error("The XR loader did not start; the AR scene may lack its subsystems");
    SceneLoader::LoadValidationToolAR();
}

}  // namespace Tessel::Vela::Toolbox
