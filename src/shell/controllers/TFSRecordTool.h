// TFSRecordTool: the controller of the frame-stream recording scenes — "FrameStreamRecordTool" on
// phones, "FrameStreamRecordTool_Nreal" on Nreal glasses (the table Scenes) and the Rokid variant. The
// user types a file name on the name panel; PrepareRecord checks it (not empty; neither the stream nor
// its sidecar exists in the folder of the day), builds the AR session and the record toolbar from
// their templates, and the toolbar records. When the recording is saved and both files are found the
// tool tips "录制完成" (else "录制失败"), tears the session down and shows the name panel again.
//
//   name panel ──PrepareRecord(valid, new name)──▶ recording panel, session ready
//        ▲                                           │ toolbar Record(true) … Record(false)
//        └───────────── ClearRecord ◀── RecordFinish ┘   (saving: "保存中，请勿退出")
//
// Location permission: the toolbar hands over its LocationManager (RequestPermission). On Android the
// app's ACCESS_FINE_LOCATION permission is asked for; on the desktop, which has no permission
// dialog, the permission follows the platform location service's user switch (a refusal is later
// lifted by the LocationManager itself once location comes on). A refusal is shown on the session's
// overlay for 600 s; recording goes on without locations.
//
// Glasses: when the tool lies under an XRUICanvasRoot it switches the app to the floating 3D canvas
// at start, and the record toolbar (made with its own root, XRUIPrepar) follows the same centre
// camera.
//
// Ownership: a component of the scene's canvas; owns the session and toolbar objects it built.
// Thread affinity: main thread.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Prefab.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Routine.h"

#include <array>
#include <string>

namespace Tessel::AR {
class ARSession;
}
namespace Tessel::Engine {
class GameObject;
class InputField;
class Text;
}  // namespace Tessel::Engine
namespace Tessel::MapScene {
class LocationManager;
}
namespace Tessel::Vela::Validation {
class TFSRecordToolbar;
}

namespace Tessel::Vela::Toolbox {

class TFSRecordTool : public Engine::Component {
public:
    static inline const std::array<std::string, 2> Scenes{"FrameStreamRecordTool", "FrameStreamRecordTool_Nreal"};
    // The Rokid glasses scene is built like the Nreal one; it is not part of the table.
    static inline const std::string RokidScene = "FrameStreamRecordTool_Rokid";

    static constexpr int FileNameLimit = 100;
    static constexpr const char* EmptyNameTip = "请填写文件名，以便后期数据整理";
    static constexpr const char* NameTakenTip = "文件已存在";
    static constexpr const char* SavingTip = "保存中，请勿退出";
    static constexpr const char* DoneTip = "录制完成";
    static constexpr const char* FailedTip = "录制失败";
    static constexpr const char* OverLengthTip = "建议单段录制时长不超过10分钟";
    static constexpr const char* PermissionRefused = "Location permission not granted\n请在系统应用设置中打开定位权限";

    // Set in the scene.
    Engine::Ref<Engine::GameObject> LoginPanel;
    Engine::Ref<Engine::GameObject> RecordPanel;
    Engine::Ref<Engine::InputField> TfsFilename;
    Engine::Ref<Engine::Text> Text;
    // On the name panel: the path, length and frame count of the recording saved last (optional).
    Engine::Ref<Engine::Text> LastRecording;
    Engine::Prefab ARSessionTemplate;
    Engine::Prefab TFSRecordToolbarTemplate;

    void PrepareRecord();
    void FinishRecord();
    void ClearRecord();
    void RequestLocationPermission(MapScene::LocationManager* locationManager);

    // The session and toolbar of the recording session in progress (nullptr when idle).
    AR::ARSession* session() const;
    Validation::TFSRecordToolbar* toolbar() const;
    // The folder and file name given to the toolbar for the current recording.
    const std::string& recordFolder() const { return folder; }
    const std::string& recordName() const { return name; }

protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    Engine::Routine PermissionCheck(Engine::Ref<MapScene::LocationManager> locationManager);
    void OnRecordStatus(bool on);
    void OnRecordFinish(bool success);
    void UpdateStatusLine();
    void PlaceRecordPanel();

    Engine::Ref<Engine::GameObject> arSessionGo;
    Engine::Ref<AR::ARSession> arSession;
    Engine::Ref<Engine::GameObject> tfsRecordToolbarGo;
    Engine::Ref<Validation::TFSRecordToolbar> tfsRecordToolbar;
    bool hasOverLengthMessage = false;
    std::string deviceModel;
    std::string folder;
    std::string name;
};

}  // namespace Tessel::Vela::Toolbox
