#include "scenes/ValidationToolARScene.h"

#include "ar/session/ARSession.h"
#include "ar/session/SessionBuilder.h"
#include "ar/sources/CameraDeviceFrameSource.h"
#include "ar/sources/PlatformFrameSources.h"
#include "ar/synth/SyntheticFrameSource.h"
#include "ar/tracker/VelaTrackerFrameFilter.h"
#include "engine/render/Camera.h"
#include "engine/render/CameraBackground.h"
#include "engine/render/OcclusionVolume.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextMesh.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Prefab.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "framestream/record/RecordingStatusView.h"
#include "framestream/record/TFSRecordToolbar.h"
#include "mapscene/AnnotationNode.h"
#include "scenes/LocalizeToolbarTemplate.h"
#include "scenes/UiBuilder.h"
#include "service/NetworkSettings.h"
#include "shell/controllers/ScreenOrientationControl.h"
#include "shell/overlays/DiagnosticsOverlayView.h"
#include "shell/overlays/NamePanel.h"
#include "shell/overlays/ScanLineImageEffect.h"
#include "shell/overlays/TextFont.h"
#include "validation/MapValidationTool.h"

#include <glm/gtc/constants.hpp>

#include <stdexcept>

namespace Tessel::Vela::Toolbox::Scenes {

using namespace Engine;
using Validation::MapValidationTool;

namespace {

// Light base colours: the tint (orange on localization, fading to white) multiplies them, so a
// fresh localization shows on every annotation at once.
constexpr Color BoxColor{0.80f, 0.92f, 1.0f, 1};
constexpr Color PointColor{0.55f, 0.95f, 1.0f, 1};
constexpr Color RouteColor{0.35f, 1.0f, 0.50f, 1};
constexpr float PointDiameter = 0.12f;  // metres

// Reuses the RectTransform that labels and buttons already have and adds one to a plain object, so
// it serves both. Where the two anchors differ along an axis, the size is a difference from the
// anchored span rather than a length: a width of -40 between anchors 0 and 1 means the parent's
// width less 40.
RectTransform* Place(GameObject* object, glm::vec2 anchorMin, glm::vec2 anchorMax, glm::vec2 position, glm::vec2 size) {
    auto* rect = object->GetComponent<RectTransform>();
    if (!rect) rect = object->AddComponent<RectTransform>();
    rect->anchorMin = anchorMin;
    rect->anchorMax = anchorMax;
    rect->anchoredPosition = position;
    rect->sizeDelta = size;
    return rect;
}

std::shared_ptr<Material> AnnotationMaterial(Color color) {
    auto material = std::make_shared<Material>("Tessel/MapValidationTool/Annotation");
    material->SetColor(Color::White());  // the tint
    material->SetColor("_BaseColor", color);
    return material;
}

// A template whose objects share one material (the annotations' tint reaches them all at once).
Prefab ShapeTemplate(const char* name, MeshKind mesh, Color color, bool wireframe) {
    // Created outside the lambda and captured as a shared_ptr, so each object built from this
    // template points to the same material. Creating it inside would give each object its own, and
    // a tint set on one would no longer reach the rest.
    auto material = AnnotationMaterial(color);
    // The name is captured as a bare pointer, so the text must outlive the Prefab; the string
    // literals passed in this scene do.
    return Prefab(name, [name, mesh, wireframe, material](GameObject* parent) {
        GameObject* root = GameObject::Create(name, parent);
        auto* renderer = root->AddComponent<Renderer>();
        renderer->mesh = mesh;
        renderer->wireframe = wireframe;
        renderer->sharedMaterial = material;
        return root;
    });
}

// A point is a small ball: the node's own pose stays the document's, the ball is its child.
Prefab PointTemplate() {
    auto material = AnnotationMaterial(PointColor);
    return Prefab("PointNode", [material](GameObject* parent) {
        GameObject* root = GameObject::Create("PointNode", parent);
        GameObject* ball = GameObject::Create("Ball", root);
        // Scaling the child leaves the root's scale untouched, so other objects hung under the
        // root would not shrink to 0.12 with the ball.
        ball->transform()->SetLocalScale(glm::vec3(PointDiameter));
        auto* renderer = ball->AddComponent<Renderer>();
        renderer->mesh = MeshKind::Sphere;
        renderer->sharedMaterial = material;
        return root;
    });
}

Prefab AxisTemplate() {
    return Prefab("Axis", [](GameObject* parent) {
        GameObject* axis = GameObject::Create("Axis", parent);
        // Here the scale sits on the root itself, unlike in PointTemplate: setting the root's
        // scale later replaces the 0.5, and children added under it are halved too.
        axis->transform()->SetLocalScale(glm::vec3(0.5f));
        axis->AddComponent<Renderer>()->mesh = MeshKind::Axis;
        return axis;
    });
}

// The label: a text above the annotation's top, turned by NamePanel so that its forward axis points
// at the camera. A text mesh is read from its -z side, so the text is turned half round inside it.
Prefab NamePanelTemplate() {
    return Prefab("NamePanel", [](GameObject* parent) {
        GameObject* label = GameObject::Create("NamePanel", parent);
        label->transform()->SetLocalPosition({0, 0.62f, 0});
        GameObject* text = GameObject::Create("Text", label);
        // Half a turn about y carries (0, 0, -1) to (0, 0, 1), which brings the readable side onto
        // the label's forward axis. It is a rotation and not a negative scale, so the letters are
        // not mirrored.
        text->transform()->SetLocalRotation(glm::angleAxis(glm::pi<float>(), glm::vec3(0, 1, 0)));
        auto* mesh = text->AddComponent<TextMesh>();
        mesh->color = Color::White();
        mesh->characterSize = 0.12f;
        return label;
    });
}

Prefab SessionTemplate(DesktopFrameSource choice) {
    return Prefab("ARSession", [choice](GameObject* parent) {
        AR::SessionBuilder session("ARSession", parent, AR::SessionBuilder::Kind::Template);
        session.CameraImage();
        AddDesktopFrameSources(session.root(), choice);
        // The phone and glasses sources the tool orders by the settings (never available here).
        session.Add<AR::ARCoreFrameSource>("ARCoreFrameSource");
        session.Add<AR::ARKitFrameSource>("ARKitFrameSource");
        session.Add<AR::AREngineFrameSource>("AREngineFrameSource");
        session.Add<AR::EngineARFrameSource>("EngineARFrameSource");
        session.Add<AR::MotionTrackerFrameSource>("MotionTrackerFrameSource");
        session.VelaTracker();
        session.Recorder();
        return session.root();
    });
}

// The record toolbar is hidden in this scene: the localize toolbar's "RecordToggle" drives it.
Prefab RecordToolbarTemplate() {
    return Prefab("TFSRecordToolbar", [](GameObject* parent) {
        GameObject* root = GameObject::Create("TFSRecordToolbar", parent);
        root->AddComponent<RectTransform>();
        root->AddComponent<Canvas>();
        root->AddComponent<Validation::TFSRecordToolbar>();
        return root;
    });
}

}  // namespace

// The comparison is exact: "Camera" or an empty text throws just as an unknown word does, and the
// message quotes the text that was given.
DesktopFrameSource ParseDesktopFrameSource(const std::string& text) {
    if (text == "auto") return DesktopFrameSource::Automatic;
    if (text == "camera") return DesktopFrameSource::Camera;
    if (text == "synthetic") return DesktopFrameSource::Synthetic;
    throw std::invalid_argument("unknown frame source \"" + text + "\" (auto, camera or synthetic)");
}

void AddSyntheticFrameSource(GameObject* sessionObject) {
    GameObject::Create("SyntheticFrameSource", sessionObject)->AddComponent<AR::Synth::SyntheticFrameSource>();
}

void AddDesktopFrameSources(GameObject* sessionObject, DesktopFrameSource choice) {
    // With the synthetic walk chosen there is no camera source at all: the validation tool switches
    // the camera device on for every desktop session, so a deactivated one would still be taken.
    if (choice != DesktopFrameSource::Synthetic) {
        GameObject::Create("CameraDeviceFrameSource", sessionObject)->AddComponent<AR::CameraDeviceFrameSource>();
    }
    if (choice != DesktopFrameSource::Camera) AddSyntheticFrameSource(sessionObject);
}

void BuildValidationToolARScene(DesktopFrameSource frameSource, const Service::NetworkSettings& network) {
    GameObject* canvas = CreateScreenCanvas();
    Camera* eye = Camera::main();
    eye->clearFlags = CameraClearFlags::SolidColor;
    eye->backgroundColor = {0.05f, 0.05f, 0.06f, 1};
    eye->gameObject()->AddComponent<CameraBackground>();
    auto* scanLine = eye->gameObject()->AddComponent<PrismCore::ScanLineImageEffect>();
    scanLine->EdgeDetectMat = std::make_shared<Material>("Tessel/ScanLine/EdgeDetect");
    scanLine->BlurMat = std::make_shared<Material>("Tessel/ScanLine/Blur");
    scanLine->ScanLineMat = std::make_shared<Material>("Tessel/ScanLine/Rings");
    scanLine->SetEnabled(false);
    canvas->AddComponent<ScreenOrientationControl>()->orientation = ScreenOrientation::Portrait;

    GameObject* top = GameObject::Create("TopPanel", canvas);
    Place(top, {0, 0.6f}, {1, 1}, {0, 0}, {0, 0});
    // The status line (two lines) and under it the guide line: what is happening, what to press.
    GameObject* statusBack = GameObject::Create("StatusBackground", top);
    Place(statusBack, {0, 1}, {1, 1}, {0, -130}, {-40, 220});
    statusBack->AddComponent<Image>()->color = {0, 0, 0, 0.55f};
    Text* status = CreateLabel(statusBack, "Text", "", 34);
    RectTransform* statusRect = status->gameObject()->GetComponent<RectTransform>();
    statusRect->anchorMin = {0, 1};
    statusRect->anchorMax = {1, 1};
    statusRect->pivot = {0.5f, 1};
    statusRect->anchoredPosition = {0, -12};
    statusRect->sizeDelta = {-32, 130};
    status->alignment = TextAnchor::UpperLeft;
    Text* guide = CreateLabel(statusBack, "Guide", "", 28);
    RectTransform* guideRect = guide->gameObject()->GetComponent<RectTransform>();
    guideRect->anchorMin = {0, 0};
    guideRect->anchorMax = {1, 0};
    guideRect->pivot = {0.5f, 0};
    guideRect->anchoredPosition = {0, 10};
    guideRect->sizeDelta = {-32, 74};
    guide->alignment = TextAnchor::LowerLeft;
    guide->color = {1.0f, 0.86f, 0.45f, 1};
    // The latest message: three lines between the status and the buttons, so a message with a file's
    // whole path (a recording's) stays inside its panel.
    GameObject* messagePanel = GameObject::Create("Text2Panel", top);
    Place(messagePanel, {0, 1}, {1, 1}, {0, -295}, {-40, 104});
    messagePanel->AddComponent<Image>()->color = {0, 0, 0, 0.55f};
    Text* message = CreateLabel(messagePanel, "Text2", "", 26);
    RectTransform* messageRect = message->gameObject()->GetComponent<RectTransform>();
    messageRect->StretchToParent();
    messageRect->SetOffsetMin({16, 4});
    messageRect->SetOffsetMax({-16, -4});
    messagePanel->SetActive(false);

    // The occlusion mask is a sphere about the viewer: what lies outside it is hidden.
    GameObject* occlusion = GameObject::Create("OcclusionMask", eye->gameObject());
    occlusion->AddComponent<OcclusionVolume>();
    occlusion->SetActive(false);

    GameObject* occlusionRow = GameObject::Create("OcclusionPanel", top);
    Place(occlusionRow, {1, 1}, {1, 1}, {-200, -400}, {360, 100});
    GameObject* occlusionSwitch = GameObject::Create("OcclusionToggle", occlusionRow);
    Place(occlusionSwitch, {0, 0}, {0.5f, 1}, {0, 0}, {-6, 0});
    auto* switchBackground = occlusionSwitch->AddComponent<Image>();
    switchBackground->color = {0.16f, 0.18f, 0.22f, 0.85f};
    auto* occlusionToggle = occlusionSwitch->AddComponent<Toggle>();
    occlusionToggle->targetGraphic = switchBackground;
    GameObject* mark = GameObject::Create("Checkmark", occlusionSwitch);
    Place(mark, {0, 0}, {1, 0}, {0, 5}, {0, 10});
    auto* markImage = mark->AddComponent<Image>();
    markImage->color = {0.20f, 0.75f, 1.0f, 1.0f};
    occlusionToggle->graphic = markImage;
    Text* switchLabel = CreateLabel(occlusionSwitch, "Label", "遮挡", 32);
    switchLabel->gameObject()->GetComponent<RectTransform>()->StretchToParent();
    switchLabel->raycastTarget = false;
    GameObject* radiusObject = GameObject::Create("OcclusionInput", occlusionRow);
    Place(radiusObject, {0.5f, 0}, {1, 1}, {0, 0}, {-6, 0});
    radiusObject->AddComponent<Image>()->color = {1, 1, 1, 0.9f};
    auto* radius = radiusObject->AddComponent<InputField>();
    radius->SetContentType(ContentType::IntegerNumber);
    radius->SetCharacterLimit(4);
    Text* radiusText = CreateLabel(radiusObject, "Text", "", 32);
    radiusText->color = {0.1f, 0.1f, 0.1f, 1};
    radiusText->gameObject()->GetComponent<RectTransform>()->StretchToParent();
    Text* radiusHint = CreateLabel(radiusObject, "Placeholder", "半径", 30);
    radiusHint->color = {0.5f, 0.5f, 0.5f, 1};
    radiusHint->gameObject()->GetComponent<RectTransform>()->StretchToParent();
    radius->textComponent = radiusText;
    radius->placeholder = radiusHint;

    GameObject* controller = GameObject::Create("MapValidationTool");
    controller->SetActive(false);
    auto* tool = controller->AddComponent<MapValidationTool>();
    Ref<MapValidationTool> toolRef = tool;
    Button* back = CreateButton(top, "BackButton", "返回", [toolRef] {
        if (toolRef) toolRef->LoadFirstScene();
    });
    Place(back->gameObject(), {0, 1}, {0, 1}, {130, -400}, {220, 100});
    // The recording mark and the session's overlay (which frame source, none at all) under the buttons.
    // The overlay stays on the left side, above the answer panel, so that its note (shown for seconds
    // right when the scene opens) leaves the middle of the view to the annotations; four lines fit.
    StatusStrip recording = CreateStatusStrip(top, "RecordingStatus", 28);
    Place(recording.AddView<Validation::RecordingStatusView>()->gameObject(), {0, 1}, {1, 1}, {0, -530}, {-40, 140});
    StatusStrip overlay = CreateStatusStrip(top, "DiagnosticsOverlay", 26);
    Place(overlay.AddView<DiagnosticsOverlayView>()->gameObject(), {0, 1}, {0, 1}, {220, -700}, {400, 160});

    tool->TopPanel = top;
    tool->Text = status;
    tool->Guide = guide;
    tool->Text2 = message;
    tool->Text2Panel = messagePanel;
    tool->ARSessionTemplate = SessionTemplate(frameSource);
    tool->Network = network;
    tool->LocalizeToolbarTemplate = LocalizeToolbarTemplate();
    tool->TFSRecordToolbarTemplate = RecordToolbarTemplate();
    tool->CubeNodeTemplate = ShapeTemplate("CubeNode", MeshKind::Cube, BoxColor, false);
    tool->PointNodeTemplate = PointTemplate();
    tool->DirectedRouteTemplate = ShapeTemplate("DirectedRoute", MeshKind::Arrow, RouteColor, false);
    tool->UnDirectedRouteTemplate = ShapeTemplate("UnDirectedRoute", MeshKind::Line, RouteColor, false);
    tool->AxisTemplate = AxisTemplate();
    tool->NamePanelTemplate = NamePanelTemplate();
    tool->OcclusionMask = occlusion;
    tool->OcclusionToggle = occlusionToggle;
    tool->OcclusionInput = radius;
    tool->ScanLine = scanLine;
    tool->AddScanLine = [](GameObject* cameraObject) -> Component* {
        return cameraObject->AddComponent<PrismCore::ScanLineImageEffect>();
    };
    tool->LabelDecorator = [](GameObject* text, GameObject* label) {
        text->AddComponent<Validation::TextFont>();
        label->AddComponent<Validation::NamePanel>();
    };
    controller->SetActive(true);
}

}  // namespace Tessel::Vela::Toolbox::Scenes
