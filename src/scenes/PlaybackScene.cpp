#include "scenes/PlaybackScene.h"

#include "ar/ARSession.h"
#include "ar/CameraImageRenderer.h"
#include "engine/GameObject.h"
#include "engine/SceneManager.h"
#include "engine/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "framestream/DeskReplay.h"
#include "framestream/TFSPlaybackToolbar.h"
#include "framestream/ToolbarEditorControl.h"
#include "localize/LocalizeToolbar.h"
#include "localize/UtilSession.h"
#include "scenes/LocalizeToolbarTemplate.h"
#include "scenes/UiBuilder.h"
#include "service/NetworkSettings.h"

namespace Tessel::Vela::Toolbox::Scenes {

using namespace Engine;

namespace {

// The toolbar's reference canvas is a landscape desk screen.
constexpr glm::vec2 Reference{1920, 1080};

RectTransform* Place(GameObject* object, glm::vec2 anchor, glm::vec2 position, glm::vec2 size) {
    auto* rect = object->GetComponent<RectTransform>();
    if (rect == nullptr) rect = object->AddComponent<RectTransform>();
    rect->anchorMin = rect->anchorMax = anchor;
    rect->pivot = {0.5f, 0.5f};
    rect->anchoredPosition = position;
    rect->sizeDelta = size;
    return rect;
}

void SmallButton(GameObject* bar, const char* name, const char* caption, float x) {
    Button* button = CreateButton(bar, name, caption, [] {});
    Place(button->gameObject(), {0, 0.5f}, {x, 0}, {150, 80});
    button->gameObject()->FindChild("Text", true)->GetComponent<Text>()->fontSize = 30;
    button->targetGraphic = button->gameObject()->GetComponent<Image>();
}

void SmallToggle(GameObject* bar, const char* name, const char* caption, float x) {
    GameObject* object = GameObject::Create(name, bar);
    Place(object, {0, 0.5f}, {x, 0}, {150, 80});
    auto* background = object->AddComponent<Image>();
    background->color = {0.16f, 0.18f, 0.22f, 0.9f};
    auto* toggle = object->AddComponent<Toggle>();
    toggle->targetGraphic = background;
    GameObject* mark = GameObject::Create("Checkmark", object);
    auto* markRect = mark->AddComponent<RectTransform>();
    markRect->anchorMin = {0, 0};
    markRect->anchorMax = {1, 0};
    markRect->pivot = {0.5f, 0};
    markRect->sizeDelta = {0, 8};
    auto* markImage = mark->AddComponent<Image>();
    markImage->color = {0.2f, 0.75f, 1.0f, 1.0f};
    toggle->graphic = markImage;
    Text* label = CreateLabel(object, "Label", caption, 28);
    label->gameObject()->GetComponent<RectTransform>()->StretchToParent();
    label->raycastTarget = false;
    toggle->SetIsOnWithoutNotify(true);
}

Slider* BarSlider(GameObject* parent, const char* name, glm::vec2 anchor, glm::vec2 position, glm::vec2 size) {
    GameObject* object = GameObject::Create(name, parent);
    Place(object, anchor, position, size);
    return object->AddComponent<Slider>();
}

GameObject* BuildToolbarCanvas() {
    GameObject* canvas = GameObject::Create("TFSPlaybackToolbar");
    canvas->AddComponent<RectTransform>();
    canvas->AddComponent<Canvas>()->sortingOrder = 20;
    auto* scaler = canvas->AddComponent<CanvasScaler>();
    scaler->uiScaleMode = ScaleMode::ScaleWithScreenSize;
    scaler->referenceResolution = Reference;

    GameObject* bar = GameObject::Create("Bar", canvas);
    auto* barRect = bar->AddComponent<RectTransform>();
    barRect->anchorMin = {0, 0};
    barRect->anchorMax = {1, 0};
    barRect->pivot = {0.5f, 0};
    barRect->sizeDelta = {0, 230};
    bar->AddComponent<Image>()->color = {0, 0, 0, 0.6f};

    GameObject* buttons = GameObject::Create("Buttons", bar);
    auto* row = buttons->AddComponent<RectTransform>();
    row->anchorMin = {0, 0};
    row->anchorMax = {1, 0};
    row->pivot = {0.5f, 0};
    row->anchoredPosition = {0, 20};
    row->sizeDelta = {0, 90};
    float x = 100;
    for (auto [name, caption] : {std::pair{"Play", "播放"}, {"Pause", "暂停"}, {"Replay", "重播"}, {"Open", "打开"},
                                 {"StepBack", "◀ 帧"}, {"StepForward", "帧 ▶"}, {"Slower", "慢"}, {"Faster", "快"},
                                 {"Folder1", "结果 1"}, {"Folder2", "结果 2"}}) {
        SmallButton(buttons, name, caption, x);
        if (std::string_view(name) != "Play") x += 160;  // Play and Pause share a place
    }
    for (auto [name, caption] : {std::pair{"TfsControl", "图像"}, {"TvmControl", "网格"}, {"AnnoControl", "标注"},
                                 {"LogControl", "日志"}}) {
        SmallToggle(buttons, name, caption, x);
        x += 160;
    }

    // Position: slider, the timeline of answers under it, and the texts.
    Slider* progress = BarSlider(bar, "TFSProgress", {0.5f, 0}, {-160, 170}, {1400, 36});
    progress->SetMaxValue(1);
    GameObject* timeline = GameObject::Create("Timeline", bar);
    Place(timeline, {0.5f, 0}, {-160, 132}, {1400, 24});
    auto* timelineText = timeline->AddComponent<Text>();
    timelineText->fontSize = 20;
    timelineText->alignment = TextAnchor::MiddleRight;
    Text* progressText = CreateLabel(bar, "TFSProgress", "00:00 / 00:00", 30);
    Place(progressText->gameObject(), {1, 0}, {-250, 170}, {300, 40});
    Text* time = CreateLabel(bar, "PlayerTime", "", 24);
    Place(time->gameObject(), {1, 0}, {-250, 130}, {460, 36});

    // Mesh opacity and seeking by time.
    Slider* alpha = BarSlider(bar, "TVMAlpha", {1, 0}, {-250, 70}, {300, 30});
    alpha->SetMaxValue(1);
    GameObject* seekField = GameObject::Create("SeekTime", bar);
    Place(seekField, {1, 0}, {-200, 20}, {140, 50});
    seekField->AddComponent<Image>()->color = {1, 1, 1, 1};
    auto* field = seekField->AddComponent<InputField>();
    Text* typed = CreateLabel(seekField, "Text", "", 26);
    typed->color = {0.1f, 0.1f, 0.1f, 1};
    typed->gameObject()->GetComponent<RectTransform>()->StretchToParent();
    field->textComponent = typed;
    SmallButton(bar, "Seek", "跳转", 0);
    Place(bar->FindChild("Seek", true), {1, 0}, {-60, 20}, {110, 50});
    return canvas;
}

}  // namespace

void BuildPlaybackScene(const PlaybackSceneSettings& settings) {
    Screen::SetOrientation(ScreenOrientation::LandscapeLeft);
    CreateScreenCanvas("Canvas");
    AR::ARSession* session = Validation::Util::CreateARSessionForFramePlayerValidation();
    session->gameObject()->AddComponent<AR::CameraImageRenderer>();

    GameObject* canvas = BuildToolbarCanvas();
    // Built inactive so that the desk replay wakes with its settings, before the toolbar starts.
    canvas->SetActive(false);
    auto* desk = canvas->AddComponent<Validation::DeskReplay>();
    desk->Recording = settings.recording;
    desk->ResultFolders = settings.resultFolders;
    desk->Tiles = settings.tiles;
    desk->AutoPlay = settings.autoPlay;
    canvas->AddComponent<Validation::TFSPlaybackToolbar>();
    canvas->AddComponent<Validation::ToolbarEditorControl>();
    canvas->SetActive(true);

    GameObject* results = LocalizeToolbarTemplate().Instantiate();
    auto* localize = results->AddComponent<Validation::LocalizeToolbar>();
    localize->LocalizationDomain = Service::NetworkSettings::Current().localizationDomain;
    try {
        localize->Setup(session);
    } catch (const std::exception&) {
        // The toolbar logged why; the replay goes on without the answer texts.
    }
}

void RegisterPlaybackScene(const PlaybackSceneSettings& settings) {
    SceneManager::RegisterScene(PlaybackSceneName, [settings] { BuildPlaybackScene(settings); });
}

}  // namespace Tessel::Vela::Toolbox::Scenes
