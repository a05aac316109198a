#include "scenes/ValidationToolScene.h"

#include "engine/scene/Ref.h"
#include "engine/ui/GridLayoutGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "localize/Config.h"
#include "scenes/FormBuilder.h"
#include "scenes/UiBuilder.h"
#include "shell/views/AnnotationSelectionView.h"
#include "shell/views/LoginView.h"
#include "shell/controllers/MainController.h"
#include "shell/dialogs/MessageTip.h"
#include "shell/views/ProfileView.h"
#include "shell/controllers/SceneLoader.h"
#include "shell/dialogs/SelectionView.h"
#include "shell/views/VersionLogView.h"

namespace Tessel::Vela::Toolbox::Scenes {

using namespace Engine;

namespace {

constexpr Color RowColor{0.93f, 0.95f, 0.98f, 1};
// Opaque: on a dark theme even a few percent of the view below shows through as clutter.
constexpr Color OverlayColor{0.06f, 0.07f, 0.10f, 1};
// Partly transparent, unlike OverlayColor: the view beneath a dialog stays visible, only darker.
constexpr Color DimColor{0, 0, 0, 0.6f};
constexpr Color DialogColor{0.16f, 0.18f, 0.24f, 1};

Text* Heading(GameObject* parent, const std::string& name, const std::string& text, glm::vec2 centre, int size = 56) {
    Text* label = CreateLabel(parent, name, text, size);
    // The height follows the font: 56 gives 89.6 units and 32 gives 51.2, enough for one line. A
    // heading that needs more, such as the profile's version text, has its size set again
    // afterwards.
    Place(label->gameObject(), centre, {1000, size * 1.6f});
    label->raycastTarget = false;  // wide headings must not catch presses meant for buttons beside them
    return label;
}

// The default callback is an empty function rather than a null one, so there is something to call
// on each press. Buttons created without an action here are stored in a field of their view.
Button* PlacedButton(
    GameObject* parent, const std::string& name, const std::string& caption, glm::vec2 centre, glm::vec2 size,
    std::function<void()> onClick = [] {}) {
    Button* button = CreateButton(parent, name, caption, std::move(onClick));
    Place(button->gameObject(), centre, size);
    return button;
}

// The row template of the selection view: a light button whose first child is its label.
GameObject* BuildRow(GameObject* parent) {
    GameObject* row = GameObject::Create("ServerConfigTemplate", parent);
    // Instances come out inactive, so whoever creates a row fills it in and then activates it.
    row->SetActive(false);
    row->AddComponent<RectTransform>()->sizeDelta = {760, 100};
    row->AddComponent<Image>()->color = RowColor;
    row->AddComponent<Button>();
    Text* label = CreateLabel(row, "Label", "", 36);
    label->gameObject()->GetComponent<RectTransform>()->StretchToParent();
    label->color = Color::Black();
    // The label covers the entire row and would otherwise take the press away from the button.
    label->raycastTarget = false;
    return row;
}

// The group panel template: a title row, then the group's rows, one per grid cell.
GameObject* BuildGroupPanel(GameObject* parent) {
    GameObject* panel = GameObject::Create("CLSGroupTemplate", parent);
    panel->SetActive(false);
    panel->AddComponent<RectTransform>();
    auto* grid = panel->AddComponent<GridLayoutGroup>();
    grid->constraint = GridConstraint::FixedColumnCount;
    grid->constraintCount = 1;
    // The layout wants the gap between cells, not their distance: with cells RowHeight high,
    // adding this difference puts the tops of neighbouring rows RowPitch apart. The annotation
    // list below uses the same formula and must stay in step.
    grid->spacing = {0, AnnotationSelectionView::RowPitch - AnnotationSelectionView::RowHeight};
    // 0.74 of 1000 is 740, and the remaining 260 split evenly gives 130 on each side.
    grid->padding.left = 130;  // centres rows of 0.74 of the 1000-unit list
    Text* title = CreateLabel(panel, "Title", "", 40);
    // The title stays hidden until a group fills it in and activates it.
    title->gameObject()->SetActive(false);
    return panel;
}

LoginView* BuildLoginView(GameObject* root, Validation::Config& config, const Service::NetworkSettings& network) {
    // Left active, unlike the selection and profile views, whose objects are switched off by their
    // builders.
    GameObject* object = CreatePanel(root, "LoginView", {0, 0, 0, 0});
    auto* view = object->AddComponent<LoginView>();
    // Only the address is kept, so the Config has to outlive the view; the scene passes the shared
    // instance.
    view->config = &config;
    view->Network = network;
    Heading(object, "Heading", "登录 Vela 账号", {0, 330});
    view->Username = CreateInputField(object, "Username", "用户名", {0, 160});
    view->Password = CreateInputField(object, "Password", "密码", {0, 10});
    view->Password->SetContentType(ContentType::Password);
    Ref<LoginView> self = view;
    view->Button = PlacedButton(object, "Button", "登录", {0, -160}, {760, 130}, [self] {
        if (self) self->Login();
    });
    Heading(object, "Hint", "Tab 切换输入框，Enter 登录", {0, -280}, 32)->color = {0.7f, 0.72f, 0.78f, 1};
    return view;
}

AnnotationSelectionView* BuildSelectionView(GameObject* root, GameObject* profile,
                                            const Service::NetworkSettings& network) {
    GameObject* object = CreatePanel(root, "AnnotationSelectionView", {0, 0, 0, 0});
    object->SetActive(false);
    auto* view = object->AddComponent<AnnotationSelectionView>();
    view->Network = network;
    view->ServerConfigTemplate = Prefab("ServerConfigTemplate", BuildRow);
    view->CLSGroupTemplate = Prefab("CLSGroupTemplate", BuildGroupPanel);

    Ref<GameObject> profileRef = profile;
    // In the title row, opposite the way back to the menu.
    PlacedButton(object, "ProfileButton", "账号", {380, 880}, {240, 100}, [profileRef] {
        if (profileRef) profileRef->SetActive(true);
    });
    Heading(object, "ServiceCaption", "定位服务（点击切换）", {0, 760}, 40);
    view->CLSButton = PlacedButton(object, "CLSButton", "", {0, 650}, {900, 130});
    view->CLSButton->gameObject()->GetComponent<Image>()->color = RowColor;
    // The service label is the button's first child.
    view->CLSButton->gameObject()->GetChild(0)->GetComponent<Text>()->fontSize = 44;
    view->CLSToggle = CreateToggle(object, "CLSToggle", "替换服务地址", {0, 525}, {900, 90});
    // Two lines high: a service address is longer than the field is wide.
    view->CLSInputField = CreateInputField(object, "CLSInputField", "服务地址", {0, 390}, {900, 150});
    view->NoAnnoButton = PlacedButton(object, "NoAnnoButton", "不加载标注，直接验证", {0, 235}, {900, 120});
    view->AnnotationCount = Heading(object, "AnnotationCaption", "标注", {0, 125}, 40);
    const ScrollingList annotations = CreateScrollingList(object, "AnnotationListScrollView", "AnnotationList",
                                                          {0, -405}, {1000, 930});  // ends above the version
    auto* grid = annotations.list->AddComponent<GridLayoutGroup>();
    grid->constraint = GridConstraint::FixedColumnCount;
    grid->constraintCount = 1;
    grid->spacing = {0, AnnotationSelectionView::RowPitch - AnnotationSelectionView::RowHeight};
    grid->padding.top = 30;
    grid->padding.left = 130;
    view->AnnotationList = annotations.list;
    view->AnnotationListScrollView = annotations.area;

    // The service panel, over the view while it is open.
    GameObject* panel = CreatePanel(object, "SelectInfoView", OverlayColor);
    panel->SetActive(false);
    Heading(panel, "Title", "选择定位服务", {0, 800});
    Ref<AnnotationSelectionView> self = view;
    PlacedButton(panel, "CloseButton", "关闭", {380, 800}, {240, 100}, [self] {
        if (self) self->CloseCLSList();
    });
    const ScrollingList services = CreateScrollingList(panel, "CLSListScrollView", "CLSList", {0, -60}, {1000, 1560});
    view->CLSList = services.list;
    view->CLSListScrollView = services.area;
    view->SelectInfoView = panel;
    return view;
}

ProfileView* BuildProfileView(GameObject* root, Validation::Config& config, const Service::NetworkSettings& network) {
    GameObject* object = CreatePanel(root, "ProfileView", OverlayColor);
    object->SetActive(false);
    auto* view = object->AddComponent<ProfileView>();
    view->config = &config;
    view->Network = network;
    Heading(object, "Heading", "账号", {0, 800});
    view->Username = Heading(object, "Username", "", {0, 680}, 48);
    view->Version = Heading(object, "Version", "", {0, 560}, 34);
    view->Version->gameObject()->GetComponent<RectTransform>()->sizeDelta = {1000, 120};
    view->UseEToggle = CreateToggle(object, "UseEToggle", "性能分析 (请求附带 profile)", {0, 420});
    view->AREngineDropdown =
        CreateDropdown(object, "AREngineDropdown", "AREngine", {"使用 AREngine", "不使用 AREngine"}, {0, 250});
    view->ARKitARCoreDropdown =
        CreateDropdown(object, "ARKitARCoreDropdown", "ARKit / ARCore", {"平台 AR 优先", "跨平台 AR 优先"}, {0, 80});
    view->AndroidARDropdown = CreateDropdown(object, "AndroidARDropdown", "Android AR",
                                             {"ARCore 优先", "运动跟踪优先", "默认顺序"}, {0, -90});
    view->AutoFocusToggle = CreateToggle(object, "AutoFocusToggle", "自动对焦", {0, -230});
    view->PhoneOnlyNote = Heading(object, "PhoneOnlyNote", "", {0, -318}, 30);
    view->PhoneOnlyNote->color = {0.95f, 0.75f, 0.3f, 1};
    Ref<ProfileView> self = view;
    PlacedButton(object, "CloseButton", "关闭", {0, -420}, {760, 120}, [self] {
        if (self) self->gameObject()->SetActive(false);
    });
    PlacedButton(object, "ExitButton", "退出登录", {0, -580}, {760, 120},
                 [self] {
                     if (self) self->ExitAccountLogin();
                 })
        ->gameObject()
        ->GetComponent<Image>()
        ->color = {0.75f, 0.22f, 0.22f, 1};
    return view;
}

SelectionView* BuildOnSiteQuestion(GameObject* root) {
    GameObject* object = CreatePanel(root, "SelectionTipView", DimColor);
    auto* view = object->AddComponent<SelectionView>();
    GameObject* box = GameObject::Create("Box", object);
    Place(box, {0, 0}, {1000, 820});
    box->AddComponent<Image>()->color = DialogColor;
    // Small enough that each answer's explanation stays on one line.
    Text* message = CreateLabel(box, "Message", "", 36);
    // Within the 820-high box the message spans 370 to -150 and the buttons -235 to -365, so a
    // full message still ends 85 units above the answers.
    Place(message->gameObject(), {0, 110}, {960, 520});
    view->mainText = message;
    // Each entry pairs a fixed key with its button. The key is separate from the caption, so
    // rewording the caption leaves "Yes" and "No" as they are for whoever looks them up.
    view->buttonList.push_back({"Yes", PlacedButton(box, "Yes", "是", {-220, -300}, {380, 130})});
    view->buttonList.push_back({"No", PlacedButton(box, "No", "否", {220, -300}, {380, 130})});
    return view;
}

// Uses two levels on purpose: the component sits on the outer object, which stays active, and only
// the inner panel is shown or hidden. On the panel itself the component would be switched off
// together with it.
void BuildMessageTip(GameObject* root) {
    GameObject* object = GameObject::Create("MessageTip", root);
    object->AddComponent<RectTransform>()->StretchToParent();
    auto* tip = object->AddComponent<MessageTip>();
    GameObject* panel = GameObject::Create("MsgTip", object);
    Place(panel, {0, -620}, {900, 130});
    panel->AddComponent<Image>()->color = {0, 0, 0, 0.8f};
    Text* text = CreateLabel(panel, "Text", "", 40);
    text->gameObject()->GetComponent<RectTransform>()->StretchToParent();
    panel->SetActive(false);
    tip->MsgTip = panel;
}

}  // namespace

void BuildValidationToolScene(const Service::NetworkSettings& network) {
    GameObject* canvas = CreateScreenCanvas();
    // Built inactive and activated at the end, so that every component awakes with its fields set.
    GameObject* root = CreatePanel(canvas, "ValidationTool", {0, 0, 0, 0});
    root->SetActive(false);
    Validation::Config& config = Validation::Config::Instance();

    Ref<SceneLoader> loader = root->AddComponent<SceneLoader>();
    PlacedButton(root, "MenuButton", "返回", {-380, 880}, {240, 100}, [loader] {
        if (loader) loader->LoadMenu();
    });
    Heading(root, "Title", "地图验证", {0, 880}, 56);
    auto* version = root->AddComponent<VersionLogView>();
    version->Version = Heading(root, "Version", "", {0, -910}, 28);

    auto* controller = root->AddComponent<MainController>();
    controller->config = &config;
    controller->LoginView = BuildLoginView(root, config, network);
    // Built ahead of the selection view, whose account button needs the profile's object.
    ProfileView* profile = BuildProfileView(root, config, network);
    controller->AnnotationSelectionView = BuildSelectionView(root, profile->gameObject(), network);
    // Drawn over the selection view: the profile after it in sibling order.
    profile->gameObject()->transform()->SetAsLastSibling();
    controller->ProfileView = profile;
    controller->SelectionTipView = BuildOnSiteQuestion(root);
    BuildMessageTip(root);
    root->SetActive(true);
}

}  // namespace Tessel::Vela::Toolbox::Scenes
