#include "engine/ui/UiDump.h"

#include "engine/scene/GameObject.h"
#include "base/JsonWriter.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"

#include <vector>

namespace Tessel::Engine {

namespace {

// Leaves the JSON object open so that the caller can add members for its type; WriteControl closes
// it after the chain of casts.
void BeginControl(JsonWriter& out, const char* type, const Component& component) {
    out.BeginObject().Key("type").String(type).Key("enabled").Bool(component.enabled());
}

// Writes the description of one UI control; false when the component is not one.
bool WriteControl(JsonWriter& out, Component* component) {
    // The first cast that succeeds decides the type, so a component yields at most one entry. A
    // new control type needs its own branch here and, unless it derives from one of the types
    // HasControl tests, a test there as well.
    if (auto* text = dynamic_cast<Text*>(component)) {
        BeginControl(out, "Text", *text);
        out.Key("text").String(text->text());
    } else if (auto* button = dynamic_cast<Button*>(component)) {
        BeginControl(out, "Button", *button);
        out.Key("interactable").Bool(button->interactable());
    } else if (auto* toggle = dynamic_cast<Toggle*>(component)) {
        BeginControl(out, "Toggle", *toggle);
        out.Key("interactable").Bool(toggle->interactable()).Key("isOn").Bool(toggle->isOn());
    } else if (auto* slider = dynamic_cast<Slider*>(component)) {
        BeginControl(out, "Slider", *slider);
        out.Key("interactable").Bool(slider->interactable()).Key("value").Double(slider->value());
        out.Key("minValue").Double(slider->minValue()).Key("maxValue").Double(slider->maxValue());
    } else if (auto* dropdown = dynamic_cast<Dropdown*>(component)) {
        BeginControl(out, "Dropdown", *dropdown);
        out.Key("interactable").Bool(dropdown->interactable()).Key("value").Int(dropdown->value());
        out.Key("options").BeginArray();
        for (const auto& option : dropdown->options()) out.String(option.text);
        out.EndArray();
    } else if (auto* field = dynamic_cast<InputField*>(component)) {
        BeginControl(out, "InputField", *field);
        out.Key("interactable").Bool(field->interactable()).Key("readOnly").Bool(field->readOnly);
        out.Key("text").String(field->displayText());  // never the plain text of a password
    } else if (auto* scroll = dynamic_cast<ScrollRect*>(component)) {
        BeginControl(out, "ScrollRect", *scroll);
        const auto position = scroll->normalizedPosition();
        out.Key("normalizedPosition").BeginArray().Double(position.x).Double(position.y).EndArray();
    } else if (auto* canvas = dynamic_cast<Canvas*>(component)) {
        BeginControl(out, "Canvas", *canvas);
        out.Key("renderMode").String(ToString(canvas->renderMode)).Key("sortingOrder").Int(canvas->sortingOrder);
    } else if (auto* image = dynamic_cast<Image*>(component)) {
        BeginControl(out, "Image", *image);
    } else if (auto* raw = dynamic_cast<RawImage*>(component)) {
        BeginControl(out, "RawImage", *raw);
    } else {
        // Nothing has been written at this point, so an unrecognised component leaves the array
        // untouched.
        return false;
    }
    out.EndObject();
    return true;
}

// Tests the base classes Graphic and Selectable, which covers the texts, images and operable
// controls without naming them; ScrollRect and Canvas derive from neither and are tested
// separately.
bool HasControl(const GameObject& object) {
    for (Component* component : object.components()) {
        if (dynamic_cast<Graphic*>(component) || dynamic_cast<Selectable*>(component) ||
            dynamic_cast<ScrollRect*>(component) || dynamic_cast<Canvas*>(component))
            return true;
    }
    return false;
}

// An object without a layout rectangle lives in the 3D world (cameras, map roots, annotations):
// its world pose is what a check of placement needs.
void WritePose(JsonWriter& out, const Transform& transform) {
    const glm::vec3 position = transform.position();
    const glm::quat rotation = transform.rotation();
    out.Key("position").BeginArray().Double(position.x).Double(position.y).Double(position.z).EndArray();
    out.Key("rotation").BeginArray().Double(rotation.x).Double(rotation.y).Double(rotation.z).Double(rotation.w);
    out.EndArray();
}

void WriteObject(JsonWriter& out, GameObject* object, const std::string& parentPath, const UiDumpOptions& options) {
    // Returning here drops the whole subtree, which loses nothing that would be listed: below an
    // inactive object no descendant is active in the hierarchy.
    if (!options.includeInactive && !object->activeInHierarchy()) return;
    const std::string path = parentPath.empty() ? object->name() : parentPath + "/" + object->name();
    // Leaving out an object does not leave out its children. If Panel in Canvas/Panel/Ok has no
    // control, it gets no entry, but Ok is still visited and keeps its full path.
    if (!options.onlyWithControls || HasControl(*object)) {
        out.BeginObject();
        out.Key("name").String(object->name()).Key("path").String(path).Key("active").Bool(object->activeInHierarchy());
        if (!object->GetComponent<RectTransform>()) WritePose(out, *object->transform());
        out.Key("controls").BeginArray();
        // The result is ignored on purpose: components that are not UI controls simply do not
        // appear.
        for (Component* component : object->components()) WriteControl(out, component);
        out.EndArray().EndObject();
    }
    // Runs after the parent's entry is closed, so children become later elements of the same array
    // rather than nested ones.
    for (GameObject* child : object->children()) WriteObject(out, child, path, options);
}

}  // namespace

std::string UiDump::PathOf(const GameObject* object) {
    // Collected from the object up to its root, then read backwards: C, B, A becomes "A/B/C". A
    // null object gives an empty path.
    std::vector<const GameObject*> chain;
    for (; object; object = object->parent()) chain.push_back(object);
    std::string path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (!path.empty()) path += '/';
        path += (*it)->name();
    }
    return path;
}

std::string UiDump::ToJson(const UiDumpOptions& options) {
    JsonWriter out;
    out.BeginObject().Key("scene").String(SceneManager::ActiveSceneName()).Key("objects").BeginArray();
    for (GameObject* root : GameObject::RootObjects()) WriteObject(out, root, {}, options);
    out.EndArray().Key("overlay").BeginArray();
    for (const auto& text : options.overlayTexts) out.String(text);
    out.EndArray();
    if (options.session) {
        out.Key("session");
        // The key is already written, so the callback has to write exactly one complete value;
        // writing none or two would break the JSON.
        options.session(out);
    }
    out.EndObject();
    return out.Take();
}

}  // namespace Tessel::Engine
