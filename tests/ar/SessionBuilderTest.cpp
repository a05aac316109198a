// The one way the toolbox's scenes assemble an AR session.
#include "ar/session/SessionBuilder.h"

#include "ar/session/ARComponentPicker.h"
#include "ar/session/ARSession.h"
#include "ar/display/CameraImageRenderer.h"
#include "ar/recording/FramePlayer.h"
#include "ar/recording/FrameRecorder.h"
#include "ar/runtime/TesselController.h"
#include "ar/tracker/VelaTrackerFrameFilter.h"
#include "engine/scene/Engine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Tessel::AR {
namespace {

std::vector<std::string> ChildNames(const Engine::GameObject* root) {
    std::vector<std::string> names;
    for (const Engine::GameObject* child : root->children()) names.push_back(child->name());
    return names;
}

TEST(SessionBuilderTest, ATemplateIsInactiveWithItsOwnPickerAndItsPartsInTheOrderAskedFor) {
    Engine::EngineScope engine;
    Engine::GameObject* parent = Engine::GameObject::Create("Templates");
    SessionBuilder session("ARSession", parent, SessionBuilder::Kind::Template);
    session.CameraImage();
    session.VelaTracker();
    session.Recorder();
    Engine::GameObject* root = session.root();
    EXPECT_EQ(root->parent(), parent);
    EXPECT_FALSE(root->activeSelf());
    EXPECT_NE(root->GetComponent<TesselController>(), nullptr);
    EXPECT_NE(root->GetComponent<CameraImageRenderer>(), nullptr);
    ASSERT_NE(session.session()->Picker(), nullptr);
    EXPECT_EQ(session.session()->Picker()->FrameRecorder, SingleSelection::FirstAvailableActiveChild);
    EXPECT_EQ(session.session()->Picker()->FramePlayer, SingleSelection::Disabled);
    EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"VelaTrackerFrameFilter", "FrameRecorder"}));
    EXPECT_FALSE(root->GetComponentInChildren<VelaTrackerFrameFilter>(true)->enabled());
    EXPECT_FALSE(root->GetComponentInChildren<FrameRecorder>(true)->enabled());
}

TEST(SessionBuilderTest, ALiveSessionWakesAtOnceAndPicksItsPlayerAndRecorder) {
    Engine::EngineScope engine;
    SessionBuilder session("Live", nullptr, SessionBuilder::Kind::Live);
    FramePlayer* player = session.Player();
    session.Recorder();
    EXPECT_TRUE(session.root()->activeInHierarchy());
    ASSERT_NE(session.session()->Picker(), nullptr);  // added by the session's own wake-up
    EXPECT_EQ(session.session()->Picker()->FramePlayer, SingleSelection::FirstAvailableActiveChild);
    EXPECT_EQ(session.session()->Picker()->FrameRecorder, SingleSelection::FirstAvailableActiveChild);
    EXPECT_FALSE(player->enabled());
    EXPECT_EQ(ChildNames(session.root()), (std::vector<std::string>{"FramePlayer", "FrameRecorder"}));
}

}  // namespace
}  // namespace Tessel::AR
