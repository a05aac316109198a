#include "scenes/RecordToolScenes.h"

#include "ar/session/ARSession.h"
#include "ar/session/SessionBuilder.h"
#include "ar/sources/CameraDeviceFrameSource.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Prefab.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "framestream/record/RecordingStatusView.h"
#include "scenes/UiBuilder.h"
#include "shell/controllers/SceneLoader.h"
#include "shell/controllers/TFSRecordTool.h"
#include "shell/dialogs/MessageTip.h"
#include "shell/overlays/DiagnosticsOverlayView.h"
#include "shell/overlays/XRUICanvasRoot.h"

namespace Tessel::Vela::Toolbox::Scenes {

using namespace Engine;

namespace {

// The switch has no default, so a compiler that checks enum switches can point out a kind added
// later. The empty string is reached only by a value outside the three enumerators.
const char* Title(RecordSceneKind kind) {
    switch (kind) {
    case RecordSceneKind::Phone: return "帧流录制";
    case RecordSceneKind::Nreal: return "Nreal 帧流录制";
    case RecordSceneKind::Rokid: return "Rokid 帧流录制";
    }
    return "";
}

// Moves the object that owns the component and leaves its anchors, pivot and size alone. The
// object must already have a RectTransform, as those from CreateLabel, CreateButton and
// CreateInputField do. The rect is returned so that a caller can set the size in the same
// statement.
RectTransform* Place(Component* component, glm::vec2 position) {
    auto* rect = component->gameObject()->GetComponent<RectTransform>();
    rect->anchoredPosition = position;
    return rect;
}

// Fills its parent completely. With alpha 1, as the login panel passes, it hides whatever is drawn
// behind it.
GameObject* Panel(GameObject* parent, const std::string& name, glm::vec4 colour) {
    GameObject* panel = GameObject::Create(name, parent);
    panel->AddComponent<RectTransform>()->StretchToParent();
    panel->AddComponent<Image>()->color = {colour.r, colour.g, colour.b, colour.a};
    return panel;
}

// The message tip: a dark strip near the bottom that shows one queued message at a time.
void CreateMessageTip(GameObject* canvas) {
    // The MessageTip component sits on this outer object, which stays active, and only the strip
    // below it is switched off. On the strip itself the component would be deactivated together
    // with what it has to show.
    GameObject* tipObject = GameObject::Create("MessageTip", canvas);
    tipObject->AddComponent<RectTransform>()->StretchToParent();
    auto* tip = tipObject->AddComponent<MessageTip>();
    GameObject* strip = GameObject::Create("MsgTip", tipObject);
    auto* rect = strip->AddComponent<RectTransform>();
    rect->sizeDelta = {1000, 120};
    rect->anchoredPosition = {0, -400};  // above the clock and the record buttons
    strip->AddComponent<Image>()->color = {0.0f, 0.0f, 0.0f, 0.75f};
    CreateLabel(strip, "Text", "", 40)->gameObject()->GetComponent<RectTransform>()->StretchToParent();
    strip->SetActive(false);
    tip->MsgTip = strip;
}

// The typed text and the hint are two labels laid over each other across the whole field. The
// field tells them apart only by the two pointers set at the end, so swapping those would show
// input in the hint's grey.
InputField* CreateInputField(GameObject* parent, const std::string& name, const std::string& hint) {
    GameObject* object = GameObject::Create(name, parent);
    object->AddComponent<RectTransform>()->sizeDelta = {800, 120};
    object->AddComponent<Image>()->color = {1, 1, 1, 1};
    auto* field = object->AddComponent<InputField>();
    Text* shown = CreateLabel(object, "Text", "", 44);
    shown->color = {0.1f, 0.1f, 0.1f, 1};
    shown->gameObject()->GetComponent<RectTransform>()->StretchToParent();
    Text* placeholder = CreateLabel(object, "Placeholder", hint, 40);
    placeholder->color = {0.55f, 0.55f, 0.55f, 1};
    placeholder->gameObject()->GetComponent<RectTransform>()->StretchToParent();
    field->textComponent = shown;
    field->placeholder = placeholder;
    return field;
}

// The record toolbar's canvas: start and stop buttons and the clock, at the bottom of the screen.
GameObject* BuildToolbarCanvas(GameObject* parent) {
    GameObject* root = GameObject::Create("TFSRecordToolbar", parent);
    root->AddComponent<RectTransform>();
    root->AddComponent<Canvas>()->sortingOrder = 10;
    auto* scaler = root->AddComponent<CanvasScaler>();
    scaler->uiScaleMode = ScaleMode::ScaleWithScreenSize;
    scaler->referenceResolution = {1080, 1920};
    scaler->screenMatchMode = ScreenMatchMode::Expand;  // the buttons stay on a landscape screen too
    Text* clock = CreateLabel(root, "Time", "00:00", 72);
    Place(clock, {0, -560});
    Place(CreateButton(root, "StartRecord", "开始录制", [] {}), {-240, -760})->sizeDelta = {420, 140};
    Place(CreateButton(root, "StopRecord", "停止录制", [] {}), {240, -760})->sizeDelta = {420, 140};
    return root;
}

GameObject* BuildSessionTemplate(GameObject* parent, const RecordSceneSettings& settings) {
    AR::SessionBuilder session("ARSession", parent, AR::SessionBuilder::Kind::Template);
    session.CameraImage();  // what is being recorded, behind the panels
    session.Add<AR::CameraDeviceFrameSource>("CameraDeviceFrameSource");
    if (settings.extraFrameSources) settings.extraFrameSources(session.root());
    session.Recorder();
    return session.root();
}

}  // namespace

void BuildRecordToolScene(RecordSceneKind kind, const RecordSceneSettings& settings) {
    GameObject* canvas = CreateScreenCanvas();
    if (kind != RecordSceneKind::Phone) {
        // Glasses: the panels float in front of the wearer, under a root that follows the camera.
        GameObject* rootObject = GameObject::Create("XRCanvasRoot");
        canvas->transform()->SetParent(rootObject->transform(), false);
        auto* root = rootObject->AddComponent<XRUICanvasRoot>();
        root->CanvasObject = canvas;
        if (Camera* eye = Camera::main()) root->CenterCamera = eye->transform();
        XRUIPrepar::AddXRRaycastComponent(canvas);
    }
    auto* tool = canvas->AddComponent<TFSRecordTool>();

    GameObject* login = Panel(canvas, "LoginPanel", {0.10f, 0.12f, 0.16f, 1.0f});
    Place(CreateLabel(login, "Title", Title(kind), 64), {0, 420});
    Place(CreateLabel(login, "Hint", "文件名只能包含字母、数字、\"_\" 和 \"-\"", 36), {0, 260});
    tool->TfsFilename = CreateInputField(login, "TfsFilename", "请输入文件名");
    Place(tool->TfsFilename.Get(), {0, 120});
    Ref<TFSRecordTool> toolRef = tool;
    Place(CreateButton(login, "PrepareButton", "准备录制",
                       [toolRef] {
                           if (toolRef) toolRef->PrepareRecord();
                       }),
          {0, -60});
    Ref<SceneLoader> loader = canvas->AddComponent<SceneLoader>();
    Place(CreateButton(login, "MenuButton", "返回菜单",
                       [loader] {
                           if (loader) loader->LoadMenu();
                       }),
          {0, -240});
    Text* last = CreateLabel(login, "LastRecording", "", 30);
    Place(last, {0, -640})->sizeDelta = {1000, 180};  // below the message tip
    tool->LastRecording = last;

    // The recording panel: the tool keeps it on the top part of the screen (its anchors), so its
    // controls hang from its top edge; a dark strip keeps the status readable over the camera image.
    GameObject* record = GameObject::Create("RecordPanel", canvas);
    record->AddComponent<RectTransform>()->StretchToParent();
    auto fromTop = [](Component* component, float y, glm::vec2 size) {
        auto* rect = component->gameObject()->GetComponent<RectTransform>();
        rect->anchorMin = rect->anchorMax = {0.5f, 1.0f};
        rect->pivot = {0.5f, 1.0f};
        rect->anchoredPosition = {0, y};
        rect->sizeDelta = size;
    };
    GameObject* strip = GameObject::Create("StatusBackground", record);
    strip->AddComponent<RectTransform>();
    auto* stripImage = strip->AddComponent<Image>();
    stripImage->color = {0, 0, 0, 0.55f};
    stripImage->raycastTarget = false;
    fromTop(stripImage, -40, {1040, 170});
    Text* status = CreateLabel(record, "Text", "", 36);
    fromTop(status, -45, {1000, 160});
    fromTop(CreateButton(record, "BackButton", "结束录制",
                         [toolRef] {
                             if (toolRef) toolRef->FinishRecord();
                         }),
            -250, {420, 120});
    // The recording mark (red, with the clock and the file name) and the session's overlay (a refused
    // location permission, no camera) under the status.
    StatusStrip recording = CreateStatusStrip(record, "RecordingStatus", 32);
    fromTop(recording.AddView<Validation::RecordingStatusView>(), -390, {1040, 110});
    StatusStrip overlay = CreateStatusStrip(record, "DiagnosticsOverlay", 30);
    fromTop(overlay.AddView<DiagnosticsOverlayView>(), -520, {1040, 130});
    record->SetActive(false);

    CreateMessageTip(canvas);

    tool->LoginPanel = login;
    tool->RecordPanel = record;
    tool->Text = status;
    tool->ARSessionTemplate =
        Prefab("ARSession", [settings](GameObject* parent) { return BuildSessionTemplate(parent, settings); });
    tool->TFSRecordToolbarTemplate =
        Prefab("TFSRecordToolbar", [](GameObject* parent) { return BuildToolbarCanvas(parent); });
}

// Ties each scene name to its kind by position: index 0 is the phone, index 1 is Nreal, and Rokid
// has a constant of its own. Reordering TFSRecordTool::Scenes would open the wrong variant without
// an error. Each lambda holds its own copy of the settings.
void RegisterRecordToolScenes(const RecordSceneSettings& settings) {
    SceneManager::RegisterScene(TFSRecordTool::Scenes[0],
                                [settings] { BuildRecordToolScene(RecordSceneKind::Phone, settings); });
    SceneManager::RegisterScene(TFSRecordTool::Scenes[1],
                                [settings] { BuildRecordToolScene(RecordSceneKind::Nreal, settings); });
    SceneManager::RegisterScene(TFSRecordTool::RokidScene,
                                [settings] { BuildRecordToolScene(RecordSceneKind::Rokid, settings); });
}

}  // namespace Tessel::Vela::Toolbox::Scenes
