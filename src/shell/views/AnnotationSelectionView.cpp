#include "shell/views/AnnotationSelectionView.h"

#include "engine/ui/GridLayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/SafeAreaPlacement.h"
#include "engine/ui/Text.h"
#include "service/account/GlobalConfig.h"

#include <fmt/format.h>

#include <map>

namespace Tessel::Vela::Toolbox {

using Engine::Color;
using Engine::GameObject;
using Engine::RectTransform;
using Engine::Ref;
using Service::AnnotationData;
using Service::CLSInfo;

namespace {

constexpr Color Grey{0.5f, 0.5f, 0.5f, 1};
// The text of a status row that cannot be pressed ("加载中...", "无数据"): the row is drawn greyed
// out, and grey text on it could hardly be read.
constexpr Color StatusText{0.97f, 0.97f, 0.97f, 1};
const Service::VersionNumber MinimumServiceVersion{3, 0};

Engine::Text* LabelOf(GameObject* object) {
    if (!object || object->childCount() == 0) return nullptr;
    return object->GetChild(0)->GetComponent<Engine::Text>();
}

void SetCellSize(GameObject* container, float width) {
    if (!container) return;
    if (auto* grid = container->GetComponent<Engine::GridLayoutGroup>())
        grid->cellSize = {width, AnnotationSelectionView::RowHeight};
}

}  // namespace

void AnnotationSelectionView::Awake() {
    Ref<AnnotationSelectionView> self = this;
    if (CLSButton)
        CLSButton->onClick.Add([self] {
            if (self) self->OpenCLSList();
        });
    if (NoAnnoButton)
        NoAnnoButton->onClick.Add([self] {
            if (self) self->ChooseNoAnnotation();
        });
}

void AnnotationSelectionView::OnEnable() {
    devCenter = std::make_unique<Service::DevCenter>(GlobalConfig::AccessInfo.ValueOrDefault({}),
                                                     GlobalConfig::Token.ValueOrDefault(""), false, Network);
    SetCellSize(AnnotationList.Get(), RowWidth(AnnotationListScrollView));
    if (CLSButton) CLSButton->SetInteractable(false);
    if (NoAnnoButton) NoAnnoButton->SetInteractable(false);
    SetServiceLabel(LoadingText, Grey);
    CloseCLSList();
    clsSelection.reset();
    ClearList(AnnotationList.Get());

    const auto chosen = GlobalConfig::SelectedConfig;
    if (chosen && chosen->CLSInfo.OnSome()) {
        // Back from the AR scene: the last service again, its sets reloaded.
        if (CLSButton) CLSButton->SetInteractable(true);
        ChooseService(chosen->CLSInfo, false);
        return;
    }
    Ref<AnnotationSelectionView> self = this;
    devCenter->GetVelaCLSList(MinimumServiceVersion, [self](Optional<std::vector<Service::CLSGroupInfo>> groups,
                                                            Optional<std::vector<CLSInfo>> infos) {
        if (!self) return;
        if (self->CLSButton) self->CLSButton->SetInteractable(true);
        if (groups.OnNone() || infos.OnNone()) {
            self->ChooseService({}, true);
            return;
        }
        for (const CLSInfo& info : infos.Value()) {
            if (info.Accessible()) {
                self->ChooseService(info, false);
                return;
            }
        }
        self->ChooseService({}, false);
    });
}

void AnnotationSelectionView::Update() {
    auto* rect = GetComponent<RectTransform>();
    if (!rect) return;
    Engine::PlaceInSafeArea(*rect, {{0, 0}, {1, 1}});
}

void AnnotationSelectionView::SetServiceLabel(const std::string& text, Color color) {
    if (!CLSButton) return;
    if (Engine::Text* label = LabelOf(CLSButton->gameObject())) {
        label->SetText(text);
        label->color = color;
    }
}

void AnnotationSelectionView::ChooseService(const Optional<CLSInfo>& info, bool netError) {
    if (info.OnNone()) {
        SetServiceLabel(netError ? NetErrorText : UnknownText, Color::Red());
        ClearList(AnnotationList.Get());
        return;
    }
    const CLSInfo& service = info.Value();
    SetServiceLabel(service.Name, Color::Black());
    if (CLSInputField) CLSInputField->SetText(service.ServerAddress);
    clsSelection.emplace(++clsSelectIndex, Service::CLS(service, false, Network));
    LoadAnnotations(clsSelection->Index, 1);
    BuildAnnotationList();  // the loading row until the first page arrives
    if (AnnotationListScrollView) AnnotationListScrollView->gameObject()->SetActive(true);
    if (NoAnnoButton) NoAnnoButton->SetInteractable(true);
}

void AnnotationSelectionView::LoadAnnotations(std::int32_t selectIndex, std::int32_t page) {
    if (!clsSelection || clsSelection->Index != selectIndex) return;
    Ref<AnnotationSelectionView> self = this;
    clsSelection->CLS.GetAnnotationList(
        [self, selectIndex, page](Optional<std::vector<AnnotationData>> sets,
                                  Optional<Service::Network::PageInfo> answered) {
            if (self) self->OnAnnotationPage(selectIndex, page, sets, answered);
        },
        Service::Network::PageInfo{page, PageSize, 0, 0});
}

void AnnotationSelectionView::OnAnnotationPage(std::int32_t selectIndex, std::int32_t asked,
                                               const Optional<std::vector<AnnotationData>>& sets,
                                               const Optional<Service::Network::PageInfo>& page) {
    if (!clsSelection || clsSelection->Index != selectIndex) return;
    CLSSelection& selection = *clsSelection;
    if (sets.OnNone()) {
        selection.Loaded = true;
        selection.IsNetError = page.OnNone();
        failedPage = selection.IsNetError ? asked : 0;
    } else {
        selection.Annotations.insert(selection.Annotations.end(), sets.Value().begin(), sets.Value().end());
        if (page.OnSome() && page.Value().No < page.Value().Pages) {
            LoadAnnotations(selectIndex, page.Value().No + 1);
        } else {
            selection.Loaded = true;
        }
    }
    BuildAnnotationList();
}

GameObject* AnnotationSelectionView::AddRow(GameObject* parent, const std::string& name, const std::string& labelName,
                                            const std::string& text, bool interactable, Color color) {
    GameObject* row = ServerConfigTemplate.Instantiate(parent);
    row->SetName(name);
    row->SetActive(true);
    if (Engine::Text* label = LabelOf(row)) {
        label->gameObject()->SetName(labelName);
        label->SetText(text);
        label->color = color;
    }
    if (auto* button = row->GetComponent<Engine::Button>()) button->SetInteractable(interactable);
    return row;
}

void AnnotationSelectionView::BuildAnnotationList() {
    GameObject* list = AnnotationList.Get();
    if (!list || !clsSelection || !ServerConfigTemplate) return;
    ClearList(list);
    const CLSSelection& selection = *clsSelection;
    Ref<AnnotationSelectionView> self = this;
    for (const AnnotationData& set : selection.Annotations) {
        GameObject* row = AddRow(list, set.Name, set.Name, set.Name, true, Color::Black());
        if (auto* button = row->GetComponent<Engine::Button>())
            button->onClick.Add([self, set] {
                if (self) self->ChooseAnnotation(set);
            });
    }
    const auto sets = static_cast<float>(selection.Annotations.size());
    bool status = true;
    if (!selection.Loaded) {
        AddStatusRow(list, LoadingText, StatusText, {});
    } else if (selection.IsNetError) {
        AddStatusRow(list, NetErrorText, Color::Red(), [self] {
            if (self) self->RetryAnnotations();
        });
    } else if (selection.Annotations.empty()) {
        AddStatusRow(list, NoDataText, StatusText, {});
    } else {
        status = false;
    }
    SetContentHeight(list, status ? sets * RowPitch + 160 : sets * RowPitch + 30);
    ShowAnnotationCount();
}

// The row keeps the status text as its label; a retry hint beside it says it can be pressed.
GameObject* AnnotationSelectionView::AddStatusRow(GameObject* parent, const char* text, Color color,
                                                  std::function<void()> retry) {
    GameObject* row = AddRow(parent, "Status", "Label", text, static_cast<bool>(retry), color);
    if (!retry) return row;
    if (auto* button = row->GetComponent<Engine::Button>()) button->onClick.Add(std::move(retry));
    GameObject* hint = GameObject::Create("Retry", row);
    auto* rect = hint->AddComponent<RectTransform>();
    rect->anchorMin = {0, 0};
    rect->anchorMax = {1, 1};
    rect->SetOffsetMin({0, 0});
    rect->SetOffsetMax({-30, 0});
    auto* label = hint->AddComponent<Engine::Text>();
    label->SetText(RetryText);
    label->fontSize = 36;
    label->color = Color::Red();
    label->alignment = Engine::TextAnchor::MiddleRight;
    label->raycastTarget = false;
    return row;
}

// Asks again from the page that failed; the sets loaded before it stay.
void AnnotationSelectionView::RetryAnnotations() {
    if (!clsSelection || !clsSelection->IsNetError || failedPage <= 0) return;
    clsSelection->Loaded = false;
    clsSelection->IsNetError = false;
    const std::int32_t page = failedPage;
    failedPage = 0;
    LoadAnnotations(clsSelection->Index, page);
    BuildAnnotationList();
}

void AnnotationSelectionView::ShowAnnotationCount() {
    Engine::Text* shown = AnnotationCount.Get();
    if (shown == nullptr) return;
    if (!clsSelection) {
        shown->SetText("标注");
        return;
    }
    const CLSSelection& selection = *clsSelection;
    const std::size_t count = selection.Annotations.size();
    auto* area = AnnotationListScrollView ? AnnotationListScrollView->GetComponent<RectTransform>() : nullptr;
    const bool scrolls = area && static_cast<float>(count + 1) * RowPitch > area->rect().height;
    if (!selection.Loaded) {
        shown->SetText(fmt::format("标注（已加载 {} 个…）", count));
    } else if (selection.IsNetError) {
        shown->SetText(fmt::format("标注（已加载 {} 个，其余未能加载）", count));
    } else if (count == 0) {
        shown->SetText(NoSetsCount);  // what is left to do: validate without a set
    } else {
        shown->SetText(fmt::format("标注（共 {} 个{}）", count, scrolls ? "，上下滑动查看全部" : ""));
    }
}

void AnnotationSelectionView::OpenCLSList() {
    clsCandidate.emplace(++clsCandidateIndex);
    if (SelectInfoView) SelectInfoView->SetActive(true);
    const std::int32_t index = clsCandidate->Index;
    Ref<AnnotationSelectionView> self = this;
    if (devCenter)
        devCenter->GetVelaCLSList(
            MinimumServiceVersion,
            [self, index](Optional<std::vector<Service::CLSGroupInfo>> groups, Optional<std::vector<CLSInfo>> infos) {
                if (!self || !self->CLSList || !self->CLSList->activeInHierarchy()) return;
                if (!self->clsCandidate || self->clsCandidate->Index != index) return;
                CLSCandidate& candidate = *self->clsCandidate;
                candidate.Loaded = true;
                if (groups.OnSome() && infos.OnSome()) {
                    candidate.IsNetError = false;
                    candidate.GroupInfos = groups.Value();
                    candidate.Infos = infos.Value();
                } else {
                    candidate.IsNetError = true;
                }
                self->BuildCLSList();
            });
    BuildCLSList();
}

void AnnotationSelectionView::CloseCLSList() {
    clsCandidate.reset();
    ClearList(CLSList.Get());
    if (SelectInfoView) SelectInfoView->SetActive(false);
}

void AnnotationSelectionView::BuildCLSList() {
    GameObject* list = CLSList.Get();
    if (!list || !clsCandidate || !ServerConfigTemplate || !CLSGroupTemplate) return;
    ClearList(list);
    const CLSCandidate& candidate = *clsCandidate;
    const float width = RowWidth(CLSListScrollView);
    Ref<AnnotationSelectionView> self = this;
    float rows = 0;
    // Group panels stacked from the top of the list, each as high as its rows.
    auto addPanel = [&](const std::string& title, float height) {
        GameObject* panel = CLSGroupTemplate.Instantiate(list);
        panel->SetName(title);
        panel->SetActive(true);
        if (panel->childCount() > 0) {
            GameObject* heading = panel->GetChild(0);
            heading->SetActive(true);
            if (auto* text = heading->GetComponent<Engine::Text>()) text->SetText(title);
        }
        if (auto* rect = panel->GetComponent<RectTransform>()) {
            rect->anchorMin = {0, 1};
            rect->anchorMax = {1, 1};
            rect->pivot = {0.5f, 1};
            rect->sizeDelta = {0, height};
            rect->anchoredPosition = {0, -rows * RowPitch};
        }
        SetCellSize(panel, width);
        return panel;
    };
    bool anyAccessible = false;
    for (const CLSInfo& info : candidate.Infos) anyAccessible = anyAccessible || info.Accessible();
    for (const Service::CLSGroupInfo& group : candidate.GroupInfos) {
        std::vector<const CLSInfo*> services;
        for (const CLSInfo& info : candidate.Infos)
            if (info.Group.OnSome() && info.Group.Value().IsIDEqual(group) && info.Accessible())
                services.push_back(&info);
        if (services.empty()) continue;
        const auto count = static_cast<float>(services.size());
        GameObject* panel = addPanel(group.Name, (count + 1) * RowPitch - 30);
        rows += count + 1;
        for (const CLSInfo* service : services) {
            // Rows carry their group's name; the label carries the service's, so that a path names it.
            GameObject* row =
                AddRow(panel, group.Name, service->Name,
                       service->Name + " - " + service->MappedVersion + "\n" + service->AppID, true, Color::Black());
            if (auto* button = row->GetComponent<Engine::Button>())
                button->onClick.Add([self, info = *service] {
                    if (!self) return;
                    self->ChooseService(info, false);
                    self->CloseCLSList();
                });
        }
    }
    const auto statusPanel = [&](const char* text, float height, Color color, std::function<void()> retry) {
        GameObject* panel = addPanel("Status", height);
        AddStatusRow(panel, text, color, std::move(retry));
        rows += 2;
    };
    if (!candidate.Loaded) {
        statusPanel(LoadingText, 200, StatusText, {});
    } else if (candidate.IsNetError) {
        statusPanel(NetErrorText, 230, Color::Red(), [self] {
            if (self) self->OpenCLSList();
        });
    } else if (!anyAccessible) {
        statusPanel(NoDataText, 230, StatusText, {});
    }
    // One line for the services left out, so that a missing one is explained.
    std::map<std::string, int> leftOut;
    for (const CLSInfo& info : candidate.Infos) {
        if (!info.Accessible()) ++leftOut[info.StatusString()];
    }
    if (!leftOut.empty()) {
        int total = 0;
        std::string why;
        for (const auto& [status, count] : leftOut) {
            total += count;
            why += fmt::format("{}{} 个{}", why.empty() ? "" : "，", count, status);
        }
        // A panel of its title alone: the line.
        GameObject* panel = addPanel(fmt::format("另有 {} 个服务未列出：{}", total, why), 100);
        panel->SetName("LeftOut");
        rows += 1;
    }
    SetContentHeight(list, rows * RowPitch + 30);
}

void AnnotationSelectionView::ChooseNoAnnotation() {
    if (clsSelection) ChooseAnnotation({});
}

void AnnotationSelectionView::ChooseAnnotation(const Optional<AnnotationData>& annotation) {
    if (!clsSelection) return;
    MapValidationToolConfig config;
    config.CLSInfo = clsSelection->CLS.Info;
    config.Annotation = annotation;
    if (CLSToggle && CLSToggle->isOn())
        config.CLSAddressReplacement = CLSInputField ? CLSInputField->text() : std::string();
    GlobalConfig::Select(std::move(config));
    AnnotationSelected.Raise();
}

void AnnotationSelectionView::ClearList(GameObject* list) {
    if (!list) return;
    // Hidden at once, so that the rest of the frame (and a dump) sees only the new rows.
    for (GameObject* child : list->children()) {
        if (!child->activeSelf()) continue;
        child->SetActive(false);
        Engine::Destroy(child);
    }
}

void AnnotationSelectionView::SetContentHeight(GameObject* list, float height) {
    GameObject* parent = list->parent();
    RectTransform* content = parent ? parent->GetComponent<RectTransform>() : nullptr;
    if (!content) return;
    content->SetOffsetMin({content->offsetMin().x, -height});
}

float AnnotationSelectionView::RowWidth(const Ref<Engine::ScrollRect>& area) {
    auto* rect = area ? area->GetComponent<RectTransform>() : nullptr;
    return rect ? RowWidthShare * rect->rect().width : 0;
}

}  // namespace Tessel::Vela::Toolbox
