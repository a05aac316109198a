// AnnotationSelectionView: the choice of a localization service and of one of its annotation sets
// (or none), after sign-in. The service button shows the chosen service; below it the service's
// sets load page by page (10 a page) into a scrolling list, followed by a status row while loading
// ("加载中..."), after a failure ("网络错误", red; pressing it asks again from the page that failed)
// or when there are none ("无数据"). "AnnotationCount" says how many sets there are and, when they
// do not fit, that the list scrolls (with none, that the button above validates without a set). The service button
// opens a panel of every accessible service, grouped by service group, with one line counting the services left out
// (expired, disabled, ...) so that a missing one is explained; after a failure its "网络错误" row asks again. A choice
// stores a new MapValidationToolConfig in GlobalConfig::SelectedConfig (with the typed server address when the switch
// is on) and raises AnnotationSelected.
//
// Each opening starts afresh (a new DevCenter, the sets reloaded); coming back from the AR scene the
// last chosen service is chosen again at once, without asking for the service list. Counters make
// late answers harmless: only the selection or panel still current takes an answer.
//
// Row geometry (layout units): rows 100 high and 0.74 of the scrolling area's width, 130 apart; a
// group panel of n services is (n + 1) * 130 - 30 high. The content area below a list is sized to
// its rows so that it scrolls.
//
// Ownership: a component of the view's object; fields are weak references and templates set in the
// scene. Thread affinity: main thread only; answers arrive through the Invoker.
#pragma once

#include "engine/render/Color.h"
#include "engine/scene/Component.h"
#include "engine/scene/Event.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Prefab.h"
#include "engine/scene/Ref.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "primitives/Optional.h"
#include "service/catalogue/DevCenter.h"
#include "shell/views/CLSSelection.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Tessel::Vela::Toolbox {

class AnnotationSelectionView : public Engine::Component {
public:
    static constexpr const char* LoadingText = "加载中...";
    static constexpr const char* NetErrorText = "网络错误";
    static constexpr const char* NoDataText = "无数据";
    // The count line of a service without annotation sets: the button above validates without one.
    static constexpr const char* NoSetsCount = "标注（共 0 个：点上方按钮直接验证）";
    static constexpr const char* RetryText = "点击重试";
    static constexpr const char* UnknownText = "Unknown";
    static constexpr std::int32_t PageSize = 10;
    static constexpr float RowHeight = 100;
    static constexpr float RowPitch = 130;
    static constexpr float RowWidthShare = 0.74f;

    // Where the developer centre and the services are; the scene hands in its owner's settings.
    Service::NetworkSettings Network = Service::NetworkSettings::Defaults();

    // A button row whose first child is its label; built inactive.
    Engine::Prefab ServerConfigTemplate;
    // A group panel whose first child is its title and which lays out its rows in a grid.
    Engine::Prefab CLSGroupTemplate;
    Engine::Ref<Engine::GameObject> CLSList;
    Engine::Ref<Engine::ScrollRect> CLSListScrollView;
    Engine::Ref<Engine::GameObject> AnnotationList;
    Engine::Ref<Engine::ScrollRect> AnnotationListScrollView;
    Engine::Ref<Engine::Button> CLSButton;
    Engine::Ref<Engine::Toggle> CLSToggle;
    Engine::Ref<Engine::InputField> CLSInputField;
    Engine::Ref<Engine::Button> NoAnnoButton;
    Engine::Ref<Engine::Text> AnnotationCount;
    Engine::Ref<Engine::GameObject> SelectInfoView;

    Engine::Event<> AnnotationSelected;

    // The service button's action: opens the panel of services and asks for the list.
    void OpenCLSList();
    void CloseCLSList();
    // The "without annotations" button's action (nothing without a chosen service).
    void ChooseNoAnnotation();

    // State, for tests and the dump.
    const std::optional<CLSSelection>& selection() const { return clsSelection; }
    const std::optional<CLSCandidate>& candidate() const { return clsCandidate; }

protected:
    void Awake() override;
    void OnEnable() override;
    void Update() override;

private:
    void ChooseService(const Optional<Service::CLSInfo>& info, bool netError);
    void LoadAnnotations(std::int32_t selectIndex, std::int32_t page);
    void OnAnnotationPage(std::int32_t selectIndex, std::int32_t asked,
                          const Optional<std::vector<Service::AnnotationData>>& sets,
                          const Optional<Service::Network::PageInfo>& page);
    void RetryAnnotations();
    void ShowAnnotationCount();
    // A status row of a list; a network error row offers to ask again with `retry`.
    Engine::GameObject* AddStatusRow(Engine::GameObject* parent, const char* text, Engine::Color color,
                                     std::function<void()> retry);
    void BuildAnnotationList();
    void BuildCLSList();
    void ChooseAnnotation(const Optional<Service::AnnotationData>& annotation);
    void SetServiceLabel(const std::string& text, Engine::Color color);
    Engine::GameObject* AddRow(Engine::GameObject* parent, const std::string& name, const std::string& labelName,
                               const std::string& text, bool interactable, Engine::Color color);
    static void ClearList(Engine::GameObject* list);
    static void SetContentHeight(Engine::GameObject* list, float height);
    static float RowWidth(const Engine::Ref<Engine::ScrollRect>& area);

    std::unique_ptr<Service::DevCenter> devCenter;
    std::optional<CLSCandidate> clsCandidate;
    std::optional<CLSSelection> clsSelection;
    std::int32_t clsSelectIndex = 0;
    std::int32_t clsCandidateIndex = 0;
    std::int32_t failedPage = 0;  // of the current selection's sets; 0: none failed
};

}  // namespace Tessel::Vela::Toolbox
