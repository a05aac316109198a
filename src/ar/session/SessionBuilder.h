// SessionBuilder: assembles an AR session's object the one way the toolbox's scenes do. The root
// carries the controller, the component picker (its frame recorder: the first available active
// child) and the session; the parts follow as children named after their type, in the order asked
// for, and the ones that only run on demand (Vela tracker, frame player, frame recorder) start
// disabled. A template's root is made inactive, so the session wakes when the template is
// instantiated; a live session's root wakes at once.
//
//   SessionBuilder session("ARSession", parent, SessionBuilder::Kind::Template);
//   session.CameraImage();
//   session.Add<CameraDeviceFrameSource>("CameraDeviceFrameSource");
//   session.Recorder();
//   return session.root();
//
// Main thread, like the objects it makes.
#pragma once

#include "engine/scene/GameObject.h"

#include <string>

namespace Tessel::AR {

class ARSession;
class FramePlayer;
class FrameRecorder;
class VelaTrackerFrameFilter;

class SessionBuilder {
public:
    enum class Kind { Template, Live };

    SessionBuilder(const std::string& name, Engine::GameObject* parent, Kind kind);

    // The camera image renderer on the root: the picture behind the scene.
    SessionBuilder& CameraImage();
    // A part on a child of this name (frame sources).
    template <class T> T* Add(const char* childName) { return Child(childName)->AddComponent<T>(); }
    // Disabled until a service is set.
    VelaTrackerFrameFilter* VelaTracker();
    // Disabled until a recording is opened; the picker takes the first available active one.
    FramePlayer* Player();
    // Disabled until recording starts.
    FrameRecorder* Recorder();

    Engine::GameObject* root() const { return rootObject; }
    ARSession* session() const { return arSession; }

private:
    Engine::GameObject* Child(const char* name) const;

    Engine::GameObject* rootObject = nullptr;
    ARSession* arSession = nullptr;
};

}  // namespace Tessel::AR
