// UiDump: a JSON description of the open scene's objects and their UI controls, for the app's
// --dump-ui and for end-to-end tests that read what the user would see. The result is one compact
// JSON object:
//   {"scene":"ValidationTool","objects":[
//     {"name":"SaveToggle","path":"Canvas/Toolbar/SaveToggle","active":true,
//      "controls":[{"type":"Toggle","enabled":true,"interactable":true,"isOn":false}, ...]}, ...]}
// Objects are listed depth-first in scene order. An object in the 3D world (one without a
// RectTransform) also carries its world pose: "position":[x,y,z], "rotation":[x,y,z,w] (quaternion). Controls carry:
// Text "text"; Button "interactable"; Toggle "isOn"; Slider "value", "minValue", "maxValue"; Dropdown "value",
// "options"; InputField "text" (masked for passwords), "readOnly"; ScrollRect "normalizedPosition";
// Canvas "renderMode", "sortingOrder"; Image and RawImage only their type.
//
// Thread affinity: main thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace Tessel::Engine {

class GameObject;
class JsonWriter;

struct UiDumpOptions {
    bool includeInactive = false;   // also list inactive objects (with "active":false)
    bool onlyWithControls = false;  // leave out objects that carry no UI control
    // Texts shown on screen outside the object tree (the AR session's diagnostics overlay), listed
    // as "overlay":[...] after the objects.
    std::vector<std::string> overlayTexts;
    // Writes one JSON value: the state of the app's session that outlives scenes (signed in, the
    // chosen target), listed as "session": value at the end; empty: no "session" member. It must
    // never write a secret.
    std::function<void(JsonWriter&)> session;
};

class UiDump {
public:
    static std::string ToJson(const UiDumpOptions& options = {});
    // The names from the root down to the object, joined by '/'.
    static std::string PathOf(const GameObject* object);
};

}  // namespace Tessel::Engine
