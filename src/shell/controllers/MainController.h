// MainController: the controller of the validation menu scene ("ValidationTool"). It strings the
// views together — sign-in, the choice of service and annotation set, the on-site question — and
// keeps GlobalConfig in step with them:
//
//   start ── signed in earlier? ──yes──> selection view
//     │no
//     v
//   login view ──LoginSuccessed──> selection view (+ the profile view after the first sign-in of
//     ^                                             this installation)
//     └──────────── ExitLogin (profile view) ──────┘   sign-out forgets the choice
//   selection view ──AnnotationSelected──> on-site question ──answer──> XR loader, AR scene
//
// "否" (not on site) sets GlobalConfig::AllowNoTfsRemote, "是" clears it; the question is asked
// before every entry into the AR scene.
//
// Ownership: a component of the scene's controller object; the views are weak references set in
// the scene, `config` the settings record the scene hands in. Thread affinity: main thread only.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "localize/Config.h"
#include "shell/views/AnnotationSelectionView.h"
#include "shell/views/LoginView.h"
#include "shell/views/ProfileView.h"
#include "shell/dialogs/SelectionView.h"

namespace Tessel::Vela::Toolbox {

class MainController : public Engine::Component {
public:
    static constexpr const char* OnSiteQuestion =
        "<size=60>是否正在现场测试?</"
        "size>\n\n“是”：定位效果最好，但不在现场时无法识别。\n“否”：不在现场时也能识别，但定位效果可能存在偏差。";

    Engine::Ref<Toolbox::LoginView> LoginView;
    Engine::Ref<Toolbox::ProfileView> ProfileView;
    Engine::Ref<Toolbox::AnnotationSelectionView> AnnotationSelectionView;
    Engine::Ref<SelectionView> SelectionTipView;
    Validation::Config* config = nullptr;

protected:
    void Start() override;

private:
    void OnLoginSuccessed(const Service::AccessInfo& access, const Optional<std::string>& token);
    void OnExitLogin();
    void OnAnnotationSelected();
    void OnSiteAnswer(int index);
    void ShowView(Engine::Component* view, bool visible);
};

}  // namespace Tessel::Vela::Toolbox
