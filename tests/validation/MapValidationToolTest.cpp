// The AR validation scene's controller on a session template with a fake localization service: the
// status and message lines, the annotation makers and their label rule, the scan-line switch, the
// annotation tint and the frame-source order.
#include "validation/MapValidationStatusLine.h"
#include "validation/MapValidationTool.h"

#include "ar/runtime/Log.h"
#include "ar/sources/PlatformFrameSources.h"
#include "ar/TrackerFixture.h"
#include "base/AtomicFile.h"
#include "engine/platform/Application.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextMesh.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/xr/ARCameraManager.h"
#include "localize/Config.h"
#include "localize/LocalizeToolbar.h"
#include "mapscene/BlockHolder.h"
#include "service/account/GlobalConfig.h"
#include "support/TemporaryFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace Tessel::Vela::Validation {
namespace {

using Engine::GameObject;
using Engine::Prefab;
using ::testing::HasSubstr;

// The suffix must close the name: an underscore, then numbers in parentheses, separated by commas.
// Whitespace is accepted after a comma and nowhere else, so "(1,  2,\t3)" passes while "( 1)" and
// "(1 ,2)" fail. The list cannot be empty or end in a comma, but the text before the underscore
// may be empty, as in "_(3)".
TEST(MapValidationToolRules, OnlyAnUnderscoreAndAParenthesisedListOfNumbersEndsALabel) {
    const std::pair<const char*, bool> cases[] = {
        {"Door_(1, 2)", true},
        {"Door_(1,2)", true},
        {"Door_(7)", true},
        {"Door_(1,  2,\t3)", true},
        {"Door_(1,2)x", false},
        {"Door", false},
        {"Door(1)", false},
        {"Door_()", false},
        {"Door_(1,)", false},
        {"Door_( 1)", false},
        {"Door_(1 ,2)", false},
        {"Door_(a)", false},
        {"_(3)", true},
        {"(3)", false},
        {"", false},
    };
    for (const auto& [name, expected] : cases) EXPECT_EQ(MapValidationTool::HasIndexSuffix(name), expected) << name;
}

// Each array entry is the rank of one source, not the source at that rank. {1, 4, 2, 3} therefore
// reads MotionTracker first, ARCore second, ARKit third and EngineAR last. The second setting
// accepts a value such as 7, while a first setting of 2 has no row and gives no order.
TEST(MapValidationToolRules, FrameSourceOrderFollowsTheSettingsTable) {
    using Order = std::array<int, 4>;  // MotionTracker, EngineAR, ARCore, ARKit
    EXPECT_EQ(MapValidationTool::FrameSourceOrder(0, 0).Value(), (Order{4, 3, 1, 2}));
    EXPECT_EQ(MapValidationTool::FrameSourceOrder(0, 1).Value(), (Order{4, 1, 3, 2}));
    EXPECT_EQ(MapValidationTool::FrameSourceOrder(1, 0).Value(), (Order{1, 4, 2, 3}));
    EXPECT_EQ(MapValidationTool::FrameSourceOrder(1, 7).Value(), (Order{1, 2, 4, 3}));
    EXPECT_TRUE(MapValidationTool::FrameSourceOrder(2, 0).OnNone());
}

// A stand-in for the scan-line effect: only its enabled flag matters here.
class ScanLineStandIn : public Engine::Component {};

class MapValidationToolTest : public AR::Testing::TrackerTest {
protected:
    MapValidationToolTest() {
        // The data path must point at the temporary folder before the settings are reset, so that
        // the next Config::Instance() works with this test's folder and not with a real settings
        // file.
        Engine::Application::SetPersistentDataPath(data.path());
        Config::ResetInstance();
        Toolbox::GlobalConfig::Reset();
        GameObject* eye = GameObject::Create("Main Camera");
        eye->SetTag("MainCamera");
        eye->AddComponent<Engine::Camera>();
    }
    ~MapValidationToolTest() override {
        // This body runs before the members are destroyed, so the temporary folder still exists
        // while the scene is torn down. That matters because the tool saves its settings when it
        // is destroyed.
        Engine::Reset();
        Toolbox::GlobalConfig::Reset();
        Config::ResetInstance();
        AR::Log::resetLogFunc();
    }

    // The session template: the platform sources in a fixed order, a manual camera, the tracker.
    Prefab SessionTemplate() {
        // The lambda stores the camera and tracker in the fixture when the template is
        // instantiated, so both pointers are usable only after MakeTool. It captures this, so the
        // template must not outlive the fixture.
        return Prefab("ARSession", [this](GameObject* parent) {
            GameObject* root = GameObject::Create("ARSession", parent);
            root->AddComponent<AR::TesselController>();
            root->AddComponent<AR::ARSession>();
            // The sources start as ARCore, ARKit, EngineAR, MotionTracker. The ordering test
            // expects another sequence, so it cannot pass on the template's order.
            GameObject::Create("ARCore", root)->AddComponent<AR::ARCoreFrameSource>();
            GameObject::Create("ARKit", root)->AddComponent<AR::ARKitFrameSource>();
            GameObject::Create("EngineAR", root)->AddComponent<AR::EngineARFrameSource>();
            GameObject::Create("MotionTracker", root)->AddComponent<AR::MotionTrackerFrameSource>();
            camera = GameObject::Create("Camera", root)->AddComponent<AR::ManualFrameSource>();
            tracker = GameObject::Create("VelaTracker", root)->AddComponent<AR::VelaTrackerFrameFilter>();
            // Requests go to the fake service, and an interval of zero lets consecutive frames
            // each send one. The filter starts disabled, so a test can tell whether the tool
            // enabled it.
            tracker->SetLocalizationSender(service.Sender());
            tracker->SetMinimumRequestInterval(0);
            tracker->SetEnabled(false);
            return root;
        });
    }

    static Prefab Named(const char* name, bool withRenderer = false) {
        return Prefab(name, [name, withRenderer](GameObject* parent) {
            GameObject* root = GameObject::Create(name, parent);
            if (withRenderer) {
                // The static local is created once and lives until the program ends, so the cube
                // and point templates share one material, also across tests.
                static auto shared = std::make_shared<Engine::Material>();
                root->AddComponent<Engine::Renderer>()->sharedMaterial = shared;
            }
            return root;
        });
    }

    static Prefab Toolbar() {
        return Prefab("LocalizeToolbar", [](GameObject* parent) {
            GameObject* canvas = GameObject::Create("LocalizeToolbar", parent);
            for (const char* name : {"ResolveToggle", "Status", "StabilizerToggle", "SaveToggle", "RecordToggle"}) {
                // The toggles start on, set without notifying listeners. For ResolveToggle, on
                // means that localization is off; Localize() turns it off to start localizing.
                GameObject::Create(name, canvas)->AddComponent<Engine::Toggle>()->SetIsOnWithoutNotify(true);
            }
            return canvas;
        });
    }

    // With both flags false GlobalConfig is left untouched, so a choice the test selected
    // beforehand stays in force. The address replacement test relies on this.
    void MakeTool(bool withService, bool withAnnotation) {
        if (withService || withAnnotation) {
            Toolbox::MapValidationToolConfig choice;
            if (withService) {
                Service::CLSInfo cls;
                cls.AppID = "app-1";
                cls.ServerAddress = "https://cls.vela.example/v3";
                cls.Access.APIKey = "key-1";
                cls.Access.APISecret = "secret";
                choice.CLSInfo = Tessel::Optional<Service::CLSInfo>::CreateSome(cls);
            }
            if (withAnnotation) {
                Service::AnnotationData set;
                // A loopback address that serves no document: the tool sees a chosen annotation
                // set, and the tests hand the document text to LoadAnnotations themselves.
                set.TvaUrl = "https://127.0.0.1:1/unreachable/tva";
                choice.Annotation = Tessel::Optional<Service::AnnotationData>::CreateSome(set);
            }
            Toolbox::GlobalConfig::Select(choice);
        }
        GameObject* controller = GameObject::Create("MapValidationTool");
        // The object is inactive while the component is added, which keeps Awake from running
        // before the templates and text fields are assigned. Activating it at the end starts the
        // tool with everything in place.
        controller->SetActive(false);
        tool = controller->AddComponent<MapValidationTool>();
        tool->ARSessionTemplate = SessionTemplate();
        tool->LocalizeToolbarTemplate = Toolbar();
        tool->CubeNodeTemplate = Named("Cube", true);
        tool->PointNodeTemplate = Named("Point", true);
        tool->DirectedRouteTemplate = Named("DirectedRoute");
        tool->UnDirectedRouteTemplate = Named("UnDirectedRoute");
        tool->AxisTemplate = Named("Axis");
        tool->NamePanelTemplate = Prefab("NamePanel", [](GameObject* parent) {
            GameObject* label = GameObject::Create("NamePanel", parent);
            GameObject::Create("Text", label)->AddComponent<Engine::TextMesh>();
            return label;
        });
        status = GameObject::Create("Status")->AddComponent<Engine::Text>();
        messagePanel = GameObject::Create("MessagePanel");
        message = GameObject::Create("Message", messagePanel)->AddComponent<Engine::Text>();
        messagePanel->SetActive(false);
        tool->Text = status;
        tool->Text2 = message;
        tool->Text2Panel = messagePanel;
        scanLine = GameObject::Create("ScanLineCamera")->AddComponent<ScanLineStandIn>();
        tool->ScanLine = scanLine;
        // Records the text object and its label in the order the labels are made, so tests can
        // count and inspect them.
        tool->LabelDecorator = [this](GameObject* text, GameObject* label) { decorated.emplace_back(text, label); };
        controller->SetActive(true);  // Awake: session, toolbar, tracker
        Engine::FrameLoop::Step();    // starts
    }

    // Lists direct children only, in hierarchy order; grandchildren such as the text inside a name
    // panel do not appear.
    std::vector<std::string> ChildNames(GameObject* object) const {
        std::vector<std::string> names;
        for (GameObject* child : object->children()) names.push_back(child->name());
        return names;
    }

    void Localize() {
        // The toolbar is created by the tool during Awake, so this works only after MakeTool.
        // SetIsOn notifies listeners, unlike the quiet setup in the template.
        GameObject* resolve = tool->Toolbar()->gameObject()->FindChild("ResolveToggle", true);
        resolve->GetComponent<Engine::Toggle>()->SetIsOn(false);
    }

    Tessel::Testing::TemporaryFolder data;
    MapValidationTool* tool = nullptr;
    Engine::Text* status = nullptr;
    Engine::Text* message = nullptr;
    GameObject* messagePanel = nullptr;
    ScanLineStandIn* scanLine = nullptr;
    std::vector<std::pair<GameObject*, GameObject*>> decorated;
};

TEST_F(MapValidationToolTest, WithoutAChoiceTheStatusLineShowsDashes) {
    MakeTool(false, false);
    Engine::FrameLoop::Step();
    // The leading newline pins these fields to the start of a line below the device model.
    EXPECT_THAT(status->text(), HasSubstr("\nManual (-) | Loc (-) | Anno (-)"));
    EXPECT_THAT(status->text(), ::testing::StartsWith("Device Model: "));
    EXPECT_FALSE(tracker->enabled());  // left as the template configured it
}

TEST_F(MapValidationToolTest, TheChosenServiceConfiguresTheTrackerAndLocalizationFollowsTheToolbar) {
    // The flag is set before MakeTool because the tracker is configured there, and its fallbacks
    // are read straight afterwards.
    Toolbox::GlobalConfig::AllowNoTfsRemote = true;
    MakeTool(true, false);
    EXPECT_TRUE(tracker->enabled());
    EXPECT_EQ(tracker->ServiceConfig().AppID, "app-1");
    EXPECT_TRUE(tracker->Fallbacks().AllowNonTfsRemote);
    Engine::FrameLoop::Step();
    EXPECT_THAT(status->text(), HasSubstr("| Loc (OFF) |"));
    Localize();
    Engine::FrameLoop::Step();
    EXPECT_THAT(status->text(), HasSubstr("| Loc (ON) |"));
}

TEST_F(MapValidationToolTest, AnAddressReplacementWins) {
    Toolbox::MapValidationToolConfig choice;
    Service::CLSInfo cls;
    cls.ServerAddress = "https://cls.vela.example/v3";
    choice.CLSInfo = Tessel::Optional<Service::CLSInfo>::CreateSome(cls);
    choice.CLSAddressReplacement = Tessel::Optional<std::string>::CreateSome("https://elsewhere.example/v3");
    // The selection is made here because MakeTool has no argument for a replacement. With both
    // flags false it keeps this choice, and the tracker gets the replacement in place of the
    // service's own address.
    Toolbox::GlobalConfig::Select(choice);
    MakeTool(false, false);
    EXPECT_EQ(tracker->ServiceConfig().ServerAddress, "https://elsewhere.example/v3");
}

TEST_F(MapValidationToolTest, AnnotationsShowLoadingUntilPlacedAndStayLoadingAfterAFailure) {
    MakeTool(true, true);
    Engine::FrameLoop::Step();
    EXPECT_THAT(status->text(), HasSubstr("| Anno (Loading...)"));
    // A null pointer stands for a failed download, and text that does not parse is the other
    // failure. Neither may throw or change the status, and a later good document must still load.
    tool->LoadAnnotations(nullptr);  // the download failed
    const std::string notJson = "not a document";
    tool->LoadAnnotations(&notJson);
    Engine::FrameLoop::Step();
    EXPECT_THAT(status->text(), HasSubstr("| Anno (Loading...)"));

    // The document is read from the source tree through a path macro set at build time, so the
    // test needs that data file present.
    const std::optional<std::string> document =
        Engine::ReadFile(std::filesystem::path(VELA_SOURCE_DIR) / "data/world/documents/atrium-v03.json");
    ASSERT_TRUE(document);
    tool->LoadAnnotations(&*document);
    Engine::FrameLoop::Step();
    EXPECT_THAT(status->text(), HasSubstr("| Anno (Ready)"));
    GameObject* pillar = tracker->MapHolder()->BlockRoot()->gameObject()->FindChild("Pillar", true);
    ASSERT_NE(pillar, nullptr);
    EXPECT_EQ(ChildNames(pillar), (std::vector<std::string>{"Axis", "NamePanel"}));  // a box: axis and label
    ASSERT_EQ(decorated.size(), 2u);                                                 // Pillar and Kiosk
    EXPECT_EQ(decorated[0].first->GetComponent<Engine::TextMesh>()->text, "Pillar");
    // The scene position follows the document with z flipped.
    EXPECT_NEAR(pillar->transform()->localPosition().z, -0.5f, 1e-6);
    EXPECT_NE(tracker->MapHolder()->BlockRoot()->gameObject()->FindChild("Kiosk", true), nullptr);
}

TEST_F(MapValidationToolTest, TheMakersFollowTheLabelRuleAndLeaveNavigationNodesBare) {
    MakeTool(false, false);
    using MapScene::GeometryType;
    const auto nav = Tessel::Optional<std::string>::CreateSome("navPointGraph");
    // The index suffix suppresses the name panel but not the axis. The axis depends on the
    // geometry: cubes get one, points do not. A navigation feature type removes both, whatever the
    // name or geometry.
    EXPECT_EQ(ChildNames(tool->MakeNode("Door_(1, 2)", GeometryType::Cube, {})), (std::vector<std::string>{"Axis"}));
    EXPECT_EQ(ChildNames(tool->MakeNode("Door_(1,2)x", GeometryType::Cube, {})),
              (std::vector<std::string>{"Axis", "NamePanel"}));
    EXPECT_EQ(ChildNames(tool->MakeNode("Door", GeometryType::Point, {})), (std::vector<std::string>{"NamePanel"}));
    EXPECT_TRUE(ChildNames(tool->MakeNode("入口", GeometryType::Point, nav)).empty());
    EXPECT_TRUE(ChildNames(tool->MakeNode("Hall", GeometryType::Cube, nav)).empty());
    EXPECT_EQ(tool->MakeRoute(true)->name(), "DirectedRoute");
    EXPECT_EQ(tool->MakeRoute(false)->name(), "UnDirectedRoute");
    // Until a node has been made there is no material to tint, so this check has to follow the
    // MakeNode calls.
    EXPECT_NE(tool->AnnotationMaterial(), nullptr);  // taken from the first node made
}

TEST_F(MapValidationToolTest, AnInfoMessageGoesAfterThreeSecondsAWarningAfterFifteen) {
    MakeTool(false, false);
    AR::Log::Info("session ready");
    Engine::FrameLoop::Step();  // the scheduler delivers the line
    Engine::FrameLoop::Step();
    ASSERT_TRUE(messagePanel->activeSelf());
    EXPECT_THAT(message->text(), ::testing::EndsWith(": session ready"));
    // The time prefix has two hour digits, so its first colon is at index 2.
    EXPECT_EQ(message->text()[2], ':');  // "HH:mm: "
    // The loops count 60 steps to a second. 185 steps are about 3.08 s, just past the three-second
    // limit for an info message.
    for (int i = 0; i < 3 * 60 + 5; ++i) Engine::FrameLoop::Step();
    EXPECT_FALSE(messagePanel->activeSelf());

    AR::Log::Warning("low light");
    // 600 steps are 10 s, beyond the info limit but short of the warning's 15 s. The 360 steps
    // after the checks bring the total to 16 s, so the panel is closed.
    for (int i = 0; i < 10 * 60; ++i) Engine::FrameLoop::Step();
    EXPECT_TRUE(messagePanel->activeSelf());
    // 0.5019608 is 128/255, the green part of the warning colour.
    EXPECT_FLOAT_EQ(message->color.g, 0.5019608f);
    for (int i = 0; i < 6 * 60; ++i) Engine::FrameLoop::Step();
    EXPECT_FALSE(messagePanel->activeSelf());
}

TEST_F(MapValidationToolTest, TheScanLineRunsUntilTheFirstFoundAndStaysOffAfterIt) {
    // A service is needed so that the tracker is enabled and can answer. The test then goes
    // through localization off, on, found and not found.
    MakeTool(true, false);
    Engine::FrameLoop::Step();
    EXPECT_FALSE(tool->ScanLineOn());  // localization is off
    Localize();
    Engine::FrameLoop::Step();
    EXPECT_TRUE(tool->ScanLineOn());

    // The answer is queued before the frame that triggers the request. One more step lets the tool
    // read the new status.
    service.Answer(200, AR::Testing::FoundAnswer("block-1", glm::mat4(1.0f)));
    StepWithFrame(1);
    Engine::FrameLoop::Step();
    EXPECT_FALSE(tool->ScanLineOn());
    // The annotations are tinted orange at the moment of localization.
    tool->MakeNode("Box", MapScene::GeometryType::Cube, {});
    tool->TintAnnotations();
    // 0.5254902 is 134/255. With blue near zero this is the orange tint, and the tolerances leave
    // room for the tint to be slightly off its exact colour.
    EXPECT_NEAR(tool->AnnotationMaterial()->color().g, 0.5254902f, 0.01f);
    EXPECT_LT(tool->AnnotationMaterial()->color().b, 0.05f);

    // A NotFound after a Found tells "off while localized" apart from "off for good": the scan
    // line must not come back, although the tint does return to white.
    service.Answer(200, R"({"status":"NotFound","timestamp":1,"blocks":[],"extraInfo":""})");
    StepWithFrame(2);
    Engine::FrameLoop::Step();
    EXPECT_FALSE(tool->ScanLineOn());
    tool->TintAnnotations();
    EXPECT_EQ(tool->AnnotationMaterial()->color().b, 1.0f);  // white for any other status
}

// Until the first Found answer the placed annotations stand where no answer has put them: they are
// dimmed (a NotFound answer's white tint does not undo it) and the guide says not to judge them.
TEST_F(MapValidationToolTest, UntilTheFirstFoundThePlacedAnnotationsAreDimmedAndTheGuideSaysSo) {
    MakeTool(true, true);
    const std::optional<std::string> document =
        Engine::ReadFile(std::filesystem::path(VELA_SOURCE_DIR) / "data/world/documents/atrium-v03.json");
    ASSERT_TRUE(document);
    tool->LoadAnnotations(&*document);
    Engine::FrameLoop::Step();
    EXPECT_THAT(tool->GuideLine(), HasSubstr(PausedGuide));
    EXPECT_THAT(tool->GuideLine(), HasSubstr("已放置 2 个标注、0 条路线（尚未定位，暂勿评判）"));
    Localize();
    Engine::FrameLoop::Step();
    // (The fake answers each request with the answer queued when it was sent.)
    service.Answer(200, R"({"status":"NotFound","timestamp":1,"blocks":[],"extraInfo":""})");
    StepWithFrame(1);
    Engine::FrameLoop::Step();
    ASSERT_NE(tool->AnnotationMaterial(), nullptr);
    EXPECT_FALSE(tool->Located());
    EXPECT_EQ(tool->AnnotationMaterial()->color(), MapValidationTool::UnlocatedColour);
    // The guide names the answer and what to do instead of a search under way.
    EXPECT_THAT(tool->GuideLine(), HasSubstr("未能定位（NotFound）：请对准地图所在的场景"));

    service.Answer(200, AR::Testing::FoundAnswer("block-1", glm::mat4(1.0f)));
    StepWithFrame(2);
    Engine::FrameLoop::Step();
    EXPECT_TRUE(tool->Located());
    // The answer's tint now (orange fading to white, however long the step took), not the dimming.
    EXPECT_EQ(tool->AnnotationMaterial()->color().r, 1.0f);
    EXPECT_EQ(tool->AnnotationMaterial()->color().a, 1.0f);
    EXPECT_THAT(tool->GuideLine(), HasSubstr("已定位 · 已放置 2 个标注"));
    EXPECT_THAT(tool->GuideLine(), Not(HasSubstr(UnlocatedNote)));
}

TEST_F(MapValidationToolTest, WithAndroidArOneTheMotionTrackerComesFirstThenARCore) {
    // Both settings must be in place before MakeTool, because the session and its source order are
    // set up during Awake.
    Config::Instance().androidar = 1;
    Config::Instance().arkitarcore = 0;
    MakeTool(false, false);
    const std::vector<std::string> order = ChildNames(tool->Session()->gameObject());
    // Gives a source's position among the session's children. The checks compare positions instead
    // of the full list, since the camera and the tracker are children too.
    const auto at = [&](const char* name) { return std::find(order.begin(), order.end(), name) - order.begin(); };
    EXPECT_LT(at("MotionTracker"), at("ARCore"));
    EXPECT_LT(at("ARCore"), at("ARKit"));
    EXPECT_LT(at("ARKit"), at("EngineAR"));
}

TEST_F(MapValidationToolTest, TheFocusSettingReachesTheMotionTrackerAndThePhoneFrameworks) {
    // The one setting reaches the sources in two forms: a focus mode for the motion tracker, where
    // false means Medium, and a plain flag for ARCore and ARKit.
    for (const bool autoFocus : {false, true}) {
        Config::Instance().autoFocus = autoFocus;
        MakeTool(false, false);
        GameObject* session = tool->Session()->gameObject();
        EXPECT_EQ(
            session->GetComponentInChildren<AR::MotionTrackerFrameSource>(true)->DesiredFocusMode,
            autoFocus ? AR::MotionTrackerCameraFocusMode::ContinousAuto : AR::MotionTrackerCameraFocusMode::Medium);
        EXPECT_EQ(session->GetComponentInChildren<AR::ARCoreFrameSource>(true)->AutoFocus, autoFocus);
        EXPECT_EQ(session->GetComponentInChildren<AR::ARKitFrameSource>(true)->AutoFocus, autoFocus);
        // The session is a separate object from the tool, so both are destroyed before the next
        // round builds its own pair. The session pointer was taken earlier because the tool is
        // gone by then.
        Engine::DestroyImmediate(tool->gameObject());
        Engine::DestroyImmediate(session);
    }
}

TEST_F(MapValidationToolTest, OcclusionSettingsApplyAndAreSavedOnTheWayOut) {
    MakeTool(false, false);
    GameObject* mask = GameObject::Create("OcclusionMask");
    tool->OcclusionMask = mask;
    tool->Occlusion(true);
    tool->OcclusionRadius("3");
    EXPECT_TRUE(mask->activeSelf());
    // The mask is scaled to the diameter: a radius of 3 gives 6 on each axis. Empty text counts as
    // a radius of 0 and shrinks the mask to nothing instead of keeping the last value.
    EXPECT_EQ(mask->transform()->localScale(), glm::vec3(6.0f));
    tool->OcclusionRadius("");
    EXPECT_EQ(mask->transform()->localScale(), glm::vec3(0.0f));
    tool->OcclusionRadius("2");
    // Destroying the tool writes the settings. The reset then drops the instance in memory, so the
    // values below must come from what was saved. The radius is the last one entered, 2, not the
    // earlier 3.
    Engine::DestroyImmediate(tool->gameObject());
    Config::ResetInstance();
    EXPECT_TRUE(Config::Instance().occlusion);
    EXPECT_EQ(Config::Instance().occlusionRadius, 2);
}

// Takes the first configuration in the offered order that is at least 960 wide, not the largest:
// 1280 wins over a later 1920. When none qualifies the current one stays. The routine has to wait,
// in turn, for the subsystem, for a list and for a list that is not empty.
TEST_F(MapValidationToolTest, TheEngineArCameraTakesTheFirstConfigurationAtLeast960Wide) {
    using Engine::XR::XRCameraConfiguration;
    const XRCameraConfiguration small{640, 480, 30};
    const struct {
        const char* name;
        std::vector<XRCameraConfiguration> offered;
        XRCameraConfiguration expected;
    } cases[] = {
        {"the first wide one", {small, {1280, 720, 30}, {1920, 1080, 30}}, {1280, 720, 30}},
        {"exactly 960", {{960, 540, 60}, {1920, 1080, 30}}, {960, 540, 60}},
        {"none wide enough keeps the current one", {small, {800, 600, 30}}, small},
    };
    MakeTool(false, false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* layer = GameObject::Create("AR Camera Manager");
        auto* camera = layer->AddComponent<Engine::XR::ARCameraManager>();
        camera->SetCurrentConfiguration(small);
        // The routine starts while the subsystem is off, so it has to wait instead of reading
        // configurations at once. Each later step removes one obstacle and checks that the camera
        // still has its small configuration.
        camera->SetSubsystem(false);  // not running yet: one frame of waiting
        tool->EngineARObjects = {layer};
        tool->StartCoroutine(tool->ChooseEngineARConfig());
        camera->SetSubsystem(true);
        Engine::FrameLoop::Step();  // the list is not available yet
        Engine::FrameLoop::Step();
        EXPECT_EQ(camera->currentConfiguration(), small);
        // An empty list is not a final answer. If the routine ended here, the real offer below
        // would never be applied.
        camera->SetConfigurations(std::vector<XRCameraConfiguration>{});  // empty: asks again
        Engine::FrameLoop::Step();
        EXPECT_EQ(camera->currentConfiguration(), small);
        camera->SetConfigurations(c.offered);
        Engine::FrameLoop::Step();
        EXPECT_EQ(camera->currentConfiguration(), c.expected);
        // Done: later offers change nothing.
        camera->SetConfigurations(std::vector<XRCameraConfiguration>{{4000, 3000, 30}});
        Engine::FrameLoop::Step();
        EXPECT_EQ(camera->currentConfiguration(), c.expected);
        Engine::DestroyImmediate(layer);
    }
    // Without a camera manager the routine ends at once.
    tool->EngineARObjects = {GameObject::Create("Other")};
    EXPECT_FALSE(tool->StartCoroutine(tool->ChooseEngineARConfig()).IsRunning());
}

}  // namespace
}  // namespace Tessel::Vela::Validation
