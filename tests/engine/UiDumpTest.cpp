#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiDump.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>

namespace Tessel::Engine {
namespace {

class UiDumpTest : public ::testing::Test {
protected:
    // The engine scope is a member, so it is already constructed when this runs. The names form
    // the paths used below, such as Canvas/Toolbar/Close/Label.
    void SetUp() override {
        GameObject* canvas = GameObject::Create("Canvas");
        canvas->AddComponent<Canvas>()->sortingOrder = 3;
        GameObject* toolbar = GameObject::Create("Toolbar", canvas);
        auto* save = GameObject::Create("SaveToggle", toolbar)->AddComponent<Toggle>();
        save->SetIsOn(true);
        auto* button = GameObject::Create("Close", toolbar)->AddComponent<Button>();
        button->SetInteractable(false);
        // The quotes must be escaped in the dump and the characters outside ASCII must survive, or
        // parsing would fail or give another text.
        GameObject::Create("Label", button->gameObject())->AddComponent<Text>("\u5173\u95ed \"x\"");
        auto* dropdown = GameObject::Create("AREngineDropdown", toolbar)->AddComponent<Dropdown>();
        dropdown->AddOptions({"A", "B"});
        dropdown->SetValue(1);
        auto* slider = GameObject::Create("Alpha", toolbar)->AddComponent<Slider>();
        slider->SetValue(0.5f);
        auto* password = GameObject::Create("Password", toolbar)->AddComponent<InputField>();
        password->SetContentType(ContentType::Password);
        password->SetText("hunter2");
        GameObject* hidden = GameObject::Create("Hidden", canvas);
        hidden->AddComponent<Button>();
        hidden->SetActive(false);
    }

    // Returns a pointer into the given dump, so the dump must be kept in a variable for as long as
    // the result is used. The result is null when no object has the path. The lookups on a const
    // value require the keys to exist.
    static const nlohmann::json* Find(const nlohmann::json& dump, const std::string& path) {
        for (const auto& object : dump["objects"])
            if (object["path"] == path) return &object;
        return nullptr;
    }

    EngineScope engine;
};

TEST_F(UiDumpTest, DescribesActiveObjectsAndTheirControls) {
    const auto dump = nlohmann::json::parse(UiDump::ToJson());
    ASSERT_TRUE(dump.contains("scene"));
    // Without options, inactive objects are left out altogether instead of being listed as
    // inactive.
    EXPECT_EQ(Find(dump, "Canvas/Hidden"), nullptr);

    const auto* toggle = Find(dump, "Canvas/Toolbar/SaveToggle");
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ((*toggle)["name"], "SaveToggle");
    EXPECT_EQ((*toggle)["active"], true);
    EXPECT_EQ((*toggle)["controls"][0]["type"], "Toggle");
    EXPECT_EQ((*toggle)["controls"][0]["isOn"], true);

    EXPECT_EQ((*Find(dump, "Canvas/Toolbar/Close"))["controls"][0]["interactable"], false);
    EXPECT_EQ((*Find(dump, "Canvas/Toolbar/Close/Label"))["controls"][0]["text"], "\u5173\u95ed \"x\"");
    const auto& dropdown = (*Find(dump, "Canvas/Toolbar/AREngineDropdown"))["controls"][0];
    EXPECT_EQ(dropdown["value"], 1);
    EXPECT_EQ(dropdown["options"], nlohmann::json::array({"A", "B"}));
    // Exact comparison is fine because 0.5 has an exact binary form, both as float and as double.
    EXPECT_EQ((*Find(dump, "Canvas/Toolbar/Alpha"))["controls"][0]["value"], 0.5);
    EXPECT_EQ((*Find(dump, "Canvas"))["controls"][0]["sortingOrder"], 3);
}

TEST_F(UiDumpTest, PasswordTextIsNeverDumped) {
    const std::string text = UiDump::ToJson({.includeInactive = true});
    // Searches the raw text before parsing, so the password would be found under whatever key it
    // appeared. Inactive objects are included to make the dump larger.
    EXPECT_EQ(text.find("hunter2"), std::string::npos);
    const auto dump = nlohmann::json::parse(text);
    // Seven stars, one for each character of the password set in SetUp.
    EXPECT_EQ((*Find(dump, "Canvas/Toolbar/Password"))["controls"][0]["text"], "*******");
}

TEST_F(UiDumpTest, OptionsSelectInactiveObjectsAndControlHolders) {
    const auto all = nlohmann::json::parse(UiDump::ToJson({.includeInactive = true}));
    const auto* hidden = Find(all, "Canvas/Hidden");
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ((*hidden)["active"], false);

    const auto controlsOnly = nlohmann::json::parse(UiDump::ToJson({.onlyWithControls = true}));
    // The toolbar holds no control itself and is left out, yet the toggle below it keeps its full
    // path.
    EXPECT_EQ(Find(controlsOnly, "Canvas/Toolbar"), nullptr);
    EXPECT_NE(Find(controlsOnly, "Canvas/Toolbar/SaveToggle"), nullptr);
}

TEST_F(UiDumpTest, OverlayTextsFollowTheObjectsInOrder) {
    // With no overlay texts the key is still there and holds an empty array, so a reader need not
    // test for it.
    EXPECT_EQ(nlohmann::json::parse(UiDump::ToJson())["overlay"], nlohmann::json::array());
    UiDumpOptions options;
    options.overlayTexts = {"\u5b9a\u4f4d\u6210\u529f", "second"};
    const auto dump = nlohmann::json::parse(UiDump::ToJson(options));
    // Array comparison depends on order, so this also fixes the sequence of the texts.
    EXPECT_EQ(dump["overlay"], (nlohmann::json{"\u5b9a\u4f4d\u6210\u529f", "second"}));
    EXPECT_NE(Find(dump, "Canvas/Toolbar/SaveToggle"), nullptr);
}

TEST_F(UiDumpTest, ObjectsInTheWorldCarryTheirWorldPoseAndLayoutRectanglesDoNot) {
    GameObject* root = GameObject::Create("BlockRoot");
    root->transform()->SetPosition({1, 2, 3});
    root->transform()->SetRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));
    GameObject* cube = GameObject::Create("Cube", root);
    cube->transform()->SetLocalPosition({0, 0, 2});
    // The toolbar now has a layout rectangle, which is what keeps the world pose out of its entry
    // below.
    GameObject::Find("Toolbar")->AddComponent<RectTransform>();

    const auto dump = nlohmann::json::parse(UiDump::ToJson());
    const auto& placed = *Find(dump, "BlockRoot/Cube");
    ASSERT_TRUE(placed.contains("position"));
    // Two units along the root's local z, which the root's quarter turn about y points along world x.
    EXPECT_NEAR(placed["position"][0].get<double>(), 3.0, 1e-5);
    EXPECT_NEAR(placed["position"][1].get<double>(), 2.0, 1e-5);
    EXPECT_NEAR(placed["position"][2].get<double>(), 3.0, 1e-5);
    // A quarter turn about y has sin 45° as y and cos 45° as w, both the square root of one half.
    // Index 3 is w, so the dump writes x, y, z, w.
    const double half = std::sqrt(0.5);
    EXPECT_NEAR(placed["rotation"][1].get<double>(), half, 1e-5);
    EXPECT_NEAR(placed["rotation"][3].get<double>(), half, 1e-5);
    EXPECT_FALSE(Find(dump, "Canvas/Toolbar")->contains("position"));
}

TEST_F(UiDumpTest, PathJoinsNamesFromTheRoot) {
    // Looks up by name alone, which is enough because the fixture has a single object called
    // Label.
    GameObject* label = GameObject::Find("Label");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(UiDump::PathOf(label), "Canvas/Toolbar/Close/Label");
    // A null object gives an empty path, so callers may pass the result of a failed search.
    EXPECT_EQ(UiDump::PathOf(nullptr), "");
}

}  // namespace
}  // namespace Tessel::Engine
