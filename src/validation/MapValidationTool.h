// MapValidationTool: the controller of the AR validation scene "ValidationToolAR". When it is created
// it builds the AR session from its template, the localize toolbar and the (hidden) record toolbar on
// it, orders the session's frame sources by the settings, sets the focus, and points the Vela tracker
// at the chosen service (GlobalConfig::SelectedConfig, with the address replacement and the on-site
// fallback), then asks for the profiling right. When it starts it downloads the chosen annotation
// set and places it under the tracker's map holder through the loaders, with the node, box and route
// makers below. Every frame it writes the status line and the message line, switches the scan-line
// effect, and keeps the top panel in the safe area; every session frame it tints the annotations.
//
// Status line: "Device Model: <model> <deviceModel>\n<source> (<session status>) | Loc (<-|Loading...|
// ON|OFF>) | Anno (<-|Loading...|Ready>)". Message line: the SDK's log lines, "HH:mm: <text>", white
// (info) for 3 s, orange (warning) or red (error) for 15 s.
//
// Node maker (name, geometry, feature type): a copy of PointNodeTemplate or CubeNodeTemplate named
// after the annotation; a "navPointGraph" node stays bare; a cube gets a copy of AxisTemplate; a name
// ending in "_(n, ...)" gets no label; otherwise a copy of NamePanelTemplate whose 3D text (TextMesh)
// shows the name and is decorated by LabelDecorator (the scene adds the text shader and the facing).
//
// The presentation components of the shell (scan-line effect, label facing) live in a layer above
// this one, so the scene hands them in: ScanLine is the scene's effect component (enabled and disabled
// here), AddScanLine makes a new one on a camera object for the engine's own AR layer.
//
// Ownership: a component of the scene's controller object; the objects it makes belong to the scene.
// Thread affinity: main thread (download completion, rights answer and SDK log lines arrive there).
#pragma once

#include "engine/render/Color.h"
#include "engine/scene/Component.h"
#include "engine/scene/Prefab.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Routine.h"
#include "mapscene/GeometryType.h"
#include "primitives/Optional.h"
#include "service/NetworkSettings.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Tessel::Engine {
class GameObject;
class InputField;
class Material;
class Text;
class Toggle;
}  // namespace Tessel::Engine

namespace Tessel::AR {
class ARSession;
class VelaTrackerFrameFilter;
enum class SessionState : std::int32_t;
}  // namespace Tessel::AR

namespace Tessel::MapScene {
class BlockHolder;
}

namespace Tessel::Vela::Validation {

class LocalizeToolbar;
class FrameStreamRecordControl;

class MapValidationTool : public Engine::Component {
public:
    static inline const std::array<std::string, 2> Scenes{"ValidationTool", "ValidationToolAR"};

    struct Message {
        std::string Text;
        Engine::Color Color;
        double Time = 0;  // seconds since the app started when it arrived
    };

    // --- set in the scene ---
    Engine::Ref<Engine::GameObject> TopPanel;
    Engine::Ref<Engine::Text> Text;
    Engine::Ref<Engine::Text> Text2;
    Engine::Ref<Engine::GameObject> Text2Panel;
    Engine::Prefab ARSessionTemplate;
    Engine::Prefab LocalizeToolbarTemplate;
    Engine::Prefab TFSRecordToolbarTemplate;  // its root carries a FrameStreamRecordControl
    Engine::Prefab CubeNodeTemplate;
    Engine::Prefab PointNodeTemplate;
    Engine::Prefab DirectedRouteTemplate;
    Engine::Prefab UnDirectedRouteTemplate;
    Engine::Prefab AxisTemplate;
    Engine::Prefab NamePanelTemplate;  // a TextMesh somewhere below its root
    Engine::Ref<Engine::GameObject> OcclusionMask;
    Engine::Ref<Engine::Toggle> OcclusionToggle;
    Engine::Ref<Engine::InputField> OcclusionInput;
    std::vector<Engine::Ref<Engine::GameObject>> EngineARObjects;
    Engine::Ref<Engine::Component> ScanLine;  // the scene's scan-line effect (on its own camera)
    std::function<Engine::Component*(Engine::GameObject* cameraObject)> AddScanLine;
    std::function<void(Engine::GameObject* textObject, Engine::GameObject* label)> LabelDecorator;
    // Called on the new session object before its first frame (the desktop picks its frame source).
    std::function<void(AR::ARSession*)> PrepareSession;
    // Where the account portal is (the profiling right) and the localization domain handed to the
    // localize toolbar (its record text); the scene hands in its owner's settings.
    Service::NetworkSettings Network = Service::NetworkSettings::Defaults();

    // --- bound to the scene's controls ---
    void Occlusion(bool on);
    void OcclusionRadius(const std::string& text);
    // Back to the validation menu; the XR loader is de-initialised after the load.
    void LoadFirstScene();

    // --- state, for the scene, tests and the UI dump ---
    AR::ARSession* Session() const;
    LocalizeToolbar* Toolbar() const;
    const Tessel::Optional<bool>& ClsReady() const { return clsReady; }
    const Tessel::Optional<bool>& AnnotationReady() const { return annotationReady; }
    const Tessel::Optional<Message>& CurrentMessage() const { return message; }
    bool ScanLineOn() const;
    Engine::Material* AnnotationMaterial() const { return annoMaterial.get(); }
    // The status line of this frame (also in Text).
    std::string StatusLine() const;

    // The node, box and route makers of the annotation load.
    Engine::GameObject* MakeNode(const std::string& name, MapScene::GeometryType geometry,
                                 const Tessel::Optional<std::string>& featureType);
    Engine::GameObject* MakeBox(const std::string& name);
    Engine::GameObject* MakeRoute(bool directed);
    // Places a downloaded document (nullptr: the download failed). Errors are logged; the annotation
    // state then stays "Loading...".
    void LoadAnnotations(const std::string* bytes);

    // Whether a name ends in "_(n, ...)": such annotations get no label.
    static bool HasIndexSuffix(const std::string& name);
    // The frame-source order (sibling indices) for the settings; kept places when androidar is
    // neither 0 nor 1. Order: MotionTracker, EngineAR, ARCore, ARKit.
    static Tessel::Optional<std::array<int, 4>> FrameSourceOrder(int androidar, int arkitarcore);

    // The camera-configuration routine of the engine's own AR layer: waits (one frame, once) for its
    // camera subsystem to run, then until it lists configurations, and makes the first at least 960
    // pixels wide the current one (none that wide: nothing changes). Ends at once without a camera
    // manager below EngineARObjects. Started when that layer drives the session.
    Engine::Routine ChooseEngineARConfig();

    // The per-frame work (public for benchmarks).
    void RefreshStatus();
    void TintAnnotations();

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void OrderFrameSources();
    void ConfigureTracker();
    void OnSessionState(AR::SessionState state);
    void OnSdkLog(int level, const std::string& text);
    void UpdateMessageLine();
    void UpdateScanLine();
    void UpdateTopPanel();

    Engine::Ref<AR::ARSession> session;
    Engine::Ref<MapScene::BlockHolder> mapHolder;
    Engine::Ref<AR::VelaTrackerFrameFilter> tracker;
    Engine::Ref<LocalizeToolbar> localizeToolbar;
    Engine::Ref<FrameStreamRecordControl> recordToolbar;
    Tessel::Optional<bool> clsReady;
    Tessel::Optional<bool> annotationReady;
    std::shared_ptr<Engine::Material> annoMaterial;
    bool currentResolveFound = false;
    Tessel::Optional<Message> message;
    bool isEngineAR = false;
    std::string deviceModel;
    std::string statusText;
    std::shared_ptr<bool> alive;
};

}  // namespace Tessel::Vela::Validation
