// MapValidationTool: the controller of the AR validation scene "ValidationToolAR". When it is created
// it builds the AR session from its template, the localize toolbar and the record toolbar on it (the
// record toolbar's object stays active and only its canvas is hidden, so that it starts and the
// localize toolbar records through it), orders the session's frame sources by the settings, sets the
// focus, and points the Vela tracker at the chosen service (GlobalConfig::SelectedConfig, with the
// address replacement and the on-site fallback), then asks for the profiling right
// (MapValidationSession.cpp). When it starts it downloads the chosen annotation set and places it
// under the tracker's map holder through the loaders, with the node, box and route makers below
// (MapValidationAnnotations.cpp). Every frame it writes the status line, the guide line and the message
// line, switches the scan-line effect, and keeps the top panel in the safe area; every session frame
// it tints the annotations (MapValidationTool.cpp).
//
// Status line (MapValidationStatusLine.h): "Device Model: <model> <deviceModel>\n<source> (<session
// status>) | Loc (<-|Loading...|ON|OFF>) | Anno (<-|Loading...|Ready>)"; the session status is the
// engine AR layer's session state when that layer drives the session. Guide line: localization paused
// and what to press, searching, located; how many annotations were placed and, until the first Found
// answer, that they are not located yet: they are drawn dimmed (UnlocatedColour) until then, because
// they stand where no answer has put them. Message line: the SDK's log lines, "HH:mm: <text>", white
// (info) for 3 s, orange (warning) or red (error) for 15 s. The session's diagnostics overlay says
// which frame source stands in for one that is not available (no camera: the synthetic walk) and
// that there is none at all.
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
#include <cstddef>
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

namespace Tessel::Engine::XR {
class XRSession;
}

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
    Engine::Ref<Engine::Text> Guide;  // the guide line under the status line (optional)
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
    // The status line of this frame (also in Text) and the guide line (also in Guide).
    std::string StatusLine() const;
    std::string GuideLine() const { return guideText; }
    // A Found answer has been seen: the annotations stand where the service located the map.
    bool Located() const { return located; }
    // Annotations placed by the makers: nodes (boxes and points) and routes.
    std::size_t PlacedNodes() const { return placedNodes; }
    std::size_t PlacedRoutes() const { return placedRoutes; }
    // The tint of the annotations' materials until the first Found answer.
    static constexpr Engine::Color UnlocatedColour{0.45f, 0.45f, 0.50f, 0.45f};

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
    void AssembleSession();
    void ReportFrameSource();
    bool LocalizationOn() const;
    void UpdateLocated();
    void DimUnlocatedAnnotations();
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
    Engine::Ref<Engine::XR::XRSession> engineARSession;  // below EngineARObjects, when that layer has one
    Tessel::Optional<bool> clsReady;
    Tessel::Optional<bool> annotationReady;
    std::shared_ptr<Engine::Material> annoMaterial;
    bool currentResolveFound = false;
    bool located = false;  // a Found answer was seen (never falls back)
    bool dimmed = false;
    bool sessionBroken = false;
    std::size_t placedNodes = 0;
    std::size_t placedRoutes = 0;
    std::string guideText;
    Tessel::Optional<Message> message;
    bool isEngineAR = false;
    std::string deviceModel;
    std::string statusText;
    std::shared_ptr<bool> alive;
};

}  // namespace Tessel::Vela::Validation
