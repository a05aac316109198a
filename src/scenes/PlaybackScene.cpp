#include "scenes/PlaybackScene.h"

#include "ar/display/CameraImageRenderer.h"
#include "ar/session/ARSession.h"
#include "engine/platform/Screen.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ShapeGraphic.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "framestream/ToolbarEditorControl.h"
#include "framestream/deskreplay/DeskReplay.h"
#include "framestream/playback/TFSPlaybackToolbar.h"
#include "localize/LocalizeToolbar.h"
#include "localize/UtilSession.h"
#include "localize/studio/StudioTool.h"
#include "scenes/LocalizeToolbarTemplate.h"
#include "scenes/UiBuilder.h"
#include "service/NetworkSettings.h"
#include "shell/controllers/VelaToolBoxMenu.h"

namespace Tessel::Vela::Toolbox::Scenes {

using namespace Engine;

namespace {

// The toolbar's reference canvas is a landscape desk screen.
constexpr glm::vec2 Reference{1920, 1080};
constexpr float BarHeight = 400;

// Pins the object to a single anchor point with a centred pivot, so `position` is where its middle
// lies relative to the anchor and `size` is its real extent. A missing RectTransform is added,
// which lets bare objects and finished buttons or labels go through the same call.
RectTransform* Place(GameObject* object, glm::vec2 anchor, glm::vec2 position, glm::vec2 size) {
    auto* rect = object->GetComponent<RectTransform>();
    if (rect == nullptr) rect = object->AddComponent<RectTransform>();
    rect->anchorMin = rect->anchorMax = anchor;
    rect->pivot = {0.5f, 0.5f};
    rect->anchoredPosition = position;
    rect->sizeDelta = size;
    return rect;
}

// Shrinks the 600 x 140 button with its 44-unit caption that CreateButton makes. The caption is
// found as the child named "Text", so renaming that child in CreateButton would break this lookup.
void SmallButton(GameObject* parent, const char* name, const char* caption, glm::vec2 anchor, glm::vec2 at,
                 glm::vec2 size = {120, 76}) {
    Button* button = CreateButton(parent, name, caption, [] {});
    Place(button->gameObject(), anchor, at, size);
    button->gameObject()->FindChild("Text", true)->GetComponent<Text>()->fontSize = 28;
    button->targetGraphic = button->gameObject()->GetComponent<Image>();
}

void SmallToggle(GameObject* bar, const char* name, const char* caption, float x, bool on) {
    GameObject* object = GameObject::Create(name, bar);
    Place(object, {0, 0}, {x, 190}, {120, 60});
    auto* background = object->AddComponent<Image>();
    background->color = {0.16f, 0.18f, 0.22f, 0.9f};
    auto* toggle = object->AddComponent<Toggle>();
    toggle->targetGraphic = background;
    GameObject* mark = GameObject::Create("Checkmark", object);
    auto* markRect = mark->AddComponent<RectTransform>();
    markRect->anchorMin = {0, 0};
    markRect->anchorMax = {1, 0};
    markRect->pivot = {0.5f, 0};
    markRect->sizeDelta = {0, 6};
    auto* markImage = mark->AddComponent<Image>();
    markImage->color = {0.2f, 0.75f, 1.0f, 1.0f};
    toggle->graphic = markImage;
    Text* label = CreateLabel(object, "Label", caption, 28);
    label->gameObject()->GetComponent<RectTransform>()->StretchToParent();
    label->raycastTarget = false;
    toggle->SetIsOnWithoutNotify(on);
}

void AddWalkPicture(GameObject* canvas);

// Returns the slider because the range is left to the caller; both uses in the bar set the maximum
// to 1.
Slider* BarSlider(GameObject* parent, const char* name, glm::vec2 anchor, glm::vec2 position, glm::vec2 size) {
    GameObject* object = GameObject::Create(name, parent);
    Place(object, anchor, position, size);
    return object->AddComponent<Slider>();
}

// Replaces the wide centred box of CreateLabel with a given one. `at` is the middle of the box,
// not the start of the text: a left-aligned box 440 wide at -240 from the right edge starts 460
// units from that edge and ends 20 units from it.
Text* BarText(GameObject* parent, const char* name, const char* text, int size, glm::vec2 anchor, glm::vec2 at,
              glm::vec2 box, TextAnchor alignment) {
    Text* label = CreateLabel(parent, name, text, size);
    Place(label->gameObject(), anchor, at, box);
    label->alignment = alignment;
    label->raycastTarget = false;
    return label;
}

// The bar along the bottom of a 1920 x 1080 desk screen, 400 units high; its texts are at least 26
// units, 13 pixels in the smallest window (960 x 540):
//   the recording's name, the result sets' legend                         | map tiles
//   position slider, answer timeline and pose error chart under it        | position text, player time,
//                                                                           summary, the chart's scale
//   switches (image, mesh, annotations, log), mesh opacity, last answer's pose error | seek to a time
//   Play/Pause, Replay, Open, frame steps, speed, the two result slots, the worst answer | why a seek failed
//   the keys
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
    barRect->sizeDelta = {0, BarHeight};
    bar->AddComponent<Image>()->color = {0, 0, 0, 0.7f};

    // Position, the timeline of answers under it, and the texts beside them.
    Slider* progress = BarSlider(bar, "TFSProgress", {0, 0}, {40 + 690, 346}, {1380, 30});
    progress->SetMaxValue(1);
    GameObject* timeline = GameObject::Create("Timeline", bar);
    Place(timeline, {0, 0}, {40 + 690, 308}, {1380, 22});
    timeline->AddComponent<Text>()->raycastTarget = false;
    GameObject* chart = GameObject::Create("ErrorChart", bar);
    Place(chart, {0, 0}, {40 + 690, 262}, {1380, 30});
    auto* chartBackground = chart->AddComponent<Image>();
    chartBackground->color = {1, 1, 1, 0.06f};
    chartBackground->raycastTarget = false;
    BarText(bar, "ErrorChartScale", "", 26, {1, 0}, {-240, 244}, {440, 30}, TextAnchor::MiddleLeft);
    BarText(bar, "TFSProgress", "00:00 / 00:00", 32, {1, 0}, {-240, 346}, {440, 40}, TextAnchor::MiddleLeft);
    BarText(bar, "PlayerTime", "", 26, {1, 0}, {-240, 310}, {440, 32}, TextAnchor::MiddleLeft);
    BarText(bar, "TimelineSummary", "", 26, {1, 0}, {-240, 276}, {440, 30}, TextAnchor::MiddleLeft);
    BarText(bar, "TileStatus", "", 26, {1, 0}, {-240, 382}, {440, 30}, TextAnchor::MiddleLeft);
    BarText(bar, "RecordingName", "", 26, {0, 0}, {40 + 220, 382}, {440, 30}, TextAnchor::MiddleLeft);
    BarText(bar, "TimelineLegend", "", 26, {0, 0}, {500 + 460, 382}, {920, 30}, TextAnchor::MiddleLeft);

    // Switches, mesh opacity and the pose error of the last answer.
    // Logging the frames without a saved answer starts off: with answers every few frames it would
    // fill the log with "no data" lines.
    float x = 100;
    for (auto [name, caption] :
         {std::pair{"TfsControl", "图像"}, {"TvmControl", "网格"}, {"AnnoControl", "标注"}, {"LogControl", "日志"}}) {
        SmallToggle(bar, name, caption, x, std::string_view(name) != "LogControl");
        x += 130;
    }
    BarText(bar, "TVMAlphaLabel", "网格透明度", 28, {0, 0}, {680, 190}, {160, 40}, TextAnchor::MiddleRight);
    Slider* alpha = BarSlider(bar, "TVMAlpha", {0, 0}, {900, 190}, {260, 30});
    alpha->SetMaxValue(1);
    BarText(bar, "AnswerError", "", 28, {0, 0}, {1240, 190}, {380, 40}, TextAnchor::MiddleLeft);

    // Seeking by time.
    GameObject* seekField = GameObject::Create("SeekTime", bar);
    Place(seekField, {1, 0}, {-330, 190}, {160, 56});
    seekField->AddComponent<Image>()->color = {1, 1, 1, 1};
    auto* field = seekField->AddComponent<InputField>();
    Text* typed = CreateLabel(seekField, "Text", "", 28);
    typed->color = {0.1f, 0.1f, 0.1f, 1};
    typed->gameObject()->GetComponent<RectTransform>()->StretchToParent();
    field->textComponent = typed;
    Text* hint = CreateLabel(seekField, "Placeholder", "秒", 26);
    hint->color = {0.55f, 0.55f, 0.55f, 1};
    hint->gameObject()->GetComponent<RectTransform>()->StretchToParent();
    field->placeholder = hint;
    SmallButton(bar, "Seek", "跳转", {1, 0}, {-170, 190}, {120, 56});
    BarText(bar, "SeekMessage", "", 26, {1, 0}, {-240, 142}, {440, 30}, TextAnchor::MiddleLeft);
    BarText(bar, "KeyHelp", "", 26, {0, 0}, {40 + 690, 20}, {1380, 30}, TextAnchor::MiddleLeft);

    // The buttons.
    GameObject* buttons = GameObject::Create("Buttons", bar);
    auto* row = buttons->AddComponent<RectTransform>();
    row->anchorMin = {0, 0};
    row->anchorMax = {1, 0};
    row->pivot = {0.5f, 0};
    row->anchoredPosition = {0, 44};
    row->sizeDelta = {0, 80};
    x = 100;
    for (auto [name, caption] : {std::pair{"Play", "播放"},
                                 {"Pause", "暂停"},
                                 {"Replay", "重播"},
                                 {"Open", "打开"},
                                 {"StepBack", "◀ 帧"},
                                 {"StepForward", "帧 ▶"},
                                 {"Slower", "慢"},
                                 {"Faster", "快"},
                                 {"Folder1", "结果 1"},
                                 {"Folder2", "结果 2"},
                                 {"Worst", "最差回答"}}) {
        const bool wide = std::string_view(name).starts_with("Folder") || std::string_view(name) == "Worst";
        SmallButton(buttons, name, caption, {0, 0.5f}, {x, 0}, {wide ? 160.0f : 120.0f, 76});
        if (std::string_view(name) != "Play") x += wide ? 170 : 130;  // Play and Pause share a place
        if (std::string_view(name) == "Open" || std::string_view(name) == "StepForward" ||
            std::string_view(name) == "Faster")
            x += 30;
    }
    AddWalkPicture(canvas);
    // The whole name of the result set pointed at, above its button.
    Text* tooltip = BarText(bar, "SlotTooltip", "", 26, {0, 0}, {1140, 142}, {620, 30}, TextAnchor::MiddleLeft);
    tooltip->gameObject()->SetActive(false);
    return canvas;
}

// The walk seen from above (DeskReplay's ReplayWalk), right of the middle above the bar, left of the
// localize toolbar's extra panel; shown only for a recording with ground truth.
void AddWalkPicture(GameObject* canvas) {
    GameObject* picture = GameObject::Create("WalkPicture", canvas);
    auto* rect = Place(picture, {1, 0}, {-340 - 210, BarHeight + 20 + 200}, {400, 400});
    rect->pivot = {0.5f, 0.5f};
    picture->AddComponent<ShapeGraphic>()->raycastTarget = false;
    BarText(canvas, "WalkCaption", "", 26, {1, 0}, {-340 - 210, BarHeight + 20 + 400 + 38}, {420, 64},
            TextAnchor::MiddleLeft);
}

// The localize toolbar is laid out for a portrait phone; on the desk screen its answer text goes up
// the left side above the playback bar and its switches along the top right.
void FitLocalizeToolbarToDesk(GameObject* toolbar) {
    if (auto* scaler = toolbar->GetComponent<CanvasScaler>()) scaler->referenceResolution = Reference;
    const float above = BarHeight + 20;
    if (GameObject* panel = toolbar->FindChild("StatusPanel", true)) {
        auto* rect = panel->GetComponent<RectTransform>();
        rect->anchoredPosition = {20, above};
        rect->sizeDelta = {760, Reference.y - above - 20};
        if (auto* text = panel->GetComponentInChildren<Text>(true)) text->fontSize = 24;
    }
    if (GameObject* panel = toolbar->FindChild("ExtraPanel", true)) {
        auto* rect = panel->GetComponent<RectTransform>();
        rect->anchoredPosition = {-20, above};
        rect->sizeDelta = {300, 520};
        if (auto* text = panel->GetComponentInChildren<Text>(true)) text->fontSize = 24;
    }
    if (GameObject* indicator = toolbar->FindChild("StatusIndicator", true)) {
        auto* rect = indicator->GetComponent<RectTransform>();
        rect->anchorMin = rect->anchorMax = rect->pivot = {0, 0};
        rect->anchoredPosition = {20, above - 12};
        rect->sizeDelta = {760, 10};
    }
    if (GameObject* row = toolbar->FindChild("Toggles", true)) {
        auto* rect = row->GetComponent<RectTransform>();
        rect->anchorMin = rect->anchorMax = rect->pivot = {1, 1};
        rect->anchoredPosition = {-20, -20};
        rect->sizeDelta = {1060, 130};
    }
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
    desk->MapService = settings.service;
    desk->Network = settings.network;
    desk->AutoPlay = settings.autoPlay;
    desk->World = settings.world;
    desk->QuitAtEnd = settings.quitAtEnd;
    desk->ChooseRecording = settings.chooseRecording;
    desk->BackScene = VelaToolBoxMenu::Scenes[0];
    canvas->AddComponent<Validation::TFSPlaybackToolbar>();
    canvas->AddComponent<Validation::ToolbarEditorControl>();
    canvas->SetActive(true);

    // The desk plays the authoring editor: signed in, the replay's service and its blocks are the studio
    // tool's, which the localize toolbar takes them from (it mirrors the located block root onto the
    // studio's every session frame).
    if (settings.service) {
        GameObject* studio = GameObject::Create("DeskReplayStudio");
        studio->AddComponent<Vela::Studio::StudioTool>();
        studio->AddComponent<Vela::Studio::ServiceSpace>()->CLS =
            Optional<Vela::Service::CLSInfo>::CreateSome(*settings.service);
        studio->AddComponent<Vela::Studio::BlockUserSpace>()->Root = GameObject::Create("StudioBlocks", studio);
    }
    GameObject* results = LocalizeToolbarTemplate().Instantiate();
    FitLocalizeToolbarToDesk(results);
    auto* localize = results->AddComponent<Validation::LocalizeToolbar>();
    localize->LocalizationDomain = settings.network.localizationDomain;
    try {
        localize->Setup(session);
    } catch (const std::exception&) {
        // The toolbar logged why; the replay goes on without the answer texts.
    }
}

void RegisterPlaybackScene(const PlaybackSceneSettings& settings) {
    // The lambda keeps its own copy of the settings because it runs at scene load, when the
    // caller's object may be gone: RegisterToolboxScenes passes a local. Later changes to the
    // caller's object therefore have no effect on the scene.
    SceneManager::RegisterScene(PlaybackSceneName, [settings] { BuildPlaybackScene(settings); });
}

}  // namespace Tessel::Vela::Toolbox::Scenes
