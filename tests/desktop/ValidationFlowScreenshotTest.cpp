// The validation flow in the window, on a private Xvfb display against vela-localcloud: a picture of
// each step a map builder sees — the login view, the profile view, the annotation list, the service
// list and the on-site question — taken by --ui-script (VELA_SCREENSHOT_DIR keeps them).
#include "XvfbDisplay.h"

#include "support/TemporaryFolder.h"
#include "engine/render/Texture2D.h"
#include "service/CloudFixture.h"
#include "support/CommandRun.h"
#include "support/PictureFile.h"
#include "support/SecretServiceSession.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace Tessel::Vela::Service::Testing {
namespace {

using Tessel::Engine::Color32;
using Tessel::Engine::Texture2D;
using Tessel::Testing::TemporaryFolder;
using Tessel::Testing::RunToolboxCommand;

constexpr const char* Selection = "Canvas/ValidationTool/AnnotationSelectionView";

// The mean brightness of the pixel rows from `top` to `bottom` (0 = the top of the window).
double Brightness(const Texture2D& picture, int top, int bottom) {
    const auto pixels = picture.GetPixels32();
    double sum = 0;
    int count = 0;
    for (int row = top; row < bottom; ++row)
        for (int x = 0; x < picture.width(); ++x) {
            const Color32 c = pixels[static_cast<std::size_t>((picture.height() - 1 - row) * picture.width() + x)];
            sum += (c.r + c.g + c.b) / 3.0;
            ++count;
        }
    return count ? sum / count : 0;
}

class ValidationFlowScreenshotTest : public CloudTest {};

TEST_F(ValidationFlowScreenshotTest, EveryStepOfTheFlowIsPictured) {
    VELA_REQUIRE_DISPLAY();
    Tessel::Testing::SecretServiceSession bus(/*withKeyring=*/false);
    TemporaryFolder folder;
    const char* keep = std::getenv("VELA_SCREENSHOT_DIR");
    const std::filesystem::path shots = keep ? std::filesystem::path(keep) : folder.path() / "shots";
    std::filesystem::create_directories(shots);
    const auto settings = Server().Settings();
    std::ofstream(folder.path() / "network.json")
        << nlohmann::json{{"caFile", settings.caFile}, {"connectTo", settings.connectTo}}.dump();
    setenv("VELA_DEMO_PASSWORD", DemoPassword, 1);

    const std::string list = std::string(Selection) + "/AnnotationListScrollView/Content/AnnotationList";
    const std::string panel = std::string(Selection) + "/SelectInfoView";
    const auto shot = [&](const char* name) {
        return "{\"wait\": {\"frames\": 3}}\n{\"screenshot\": \"" + (shots / name).string() + "\"}\n";
    };
    const std::string steps =
        "{\"click\": \"Canvas/Buttons/ValidationButton\"}\n"
        "{\"type\": \"demo\", \"into\": \"Canvas/ValidationTool/LoginView/Username\"}\n"
        "{\"type\": {\"env\": \"VELA_DEMO_PASSWORD\"}, \"into\": \"Canvas/ValidationTool/LoginView/Password\"}\n" +
        shot("1-login.png") +
        "{\"key\": \"Return\"}\n"
        "{\"waitActive\": \"Canvas/ValidationTool/ProfileView/UseEToggle\", \"timeout\": 20}\n" +
        shot("2-profile.png") +
        "{\"click\": \"Canvas/ValidationTool/ProfileView/CloseButton\"}\n"
        "{\"waitActive\": \"" +
        list +
        "/Lobby draft 12\", \"timeout\": 20}\n"
        "{\"waitInactive\": \"" +
        list + "/Status\"}\n" + shot("3-annotations.png") + "{\"click\": \"" + Selection +
        "/CLSButton\"}\n"
        "{\"waitActive\": \"" +
        panel + "/CLSListScrollView/Content/CLSList/Trial/Trial/Legacy hall\", \"timeout\": 20}\n" +
        shot("4-services.png") + "{\"click\": \"" + panel +
        "/CLSListScrollView/Content/CLSList/Trial/Trial/Legacy hall\"}\n"
        "{\"waitActive\": \"" +
        list +
        "/Legacy route\", \"timeout\": 20}\n"
        "{\"click\": \"" +
        list +
        "/Legacy route\"}\n"
        "{\"waitActive\": \"Canvas/ValidationTool/SelectionTipView\"}\n" +
        shot("5-question.png");
    std::ofstream(folder.path() / "shots.jsonl") << steps;
    const auto run = RunToolboxCommand({"--data-dir", (folder.path() / "data").string(), "--network",
                                        (folder.path() / "network.json").string(), "--ui-script",
                                        (folder.path() / "shots.jsonl").string()});
    unsetenv("VELA_DEMO_PASSWORD");
    ASSERT_EQ(run.exitStatus, 0) << run.err;

    std::vector<Texture2D> pictures;
    for (const char* name : {"1-login.png", "2-profile.png", "3-annotations.png", "4-services.png", "5-question.png"}) {
        pictures.push_back(Tessel::Testing::LoadPictureFile(shots / name));
        EXPECT_EQ(pictures.back().width(), 540) << name;
        EXPECT_EQ(pictures.back().height(), 960) << name;
    }
    for (std::size_t a = 0; a < pictures.size(); ++a)  // every step looks different
        for (std::size_t b = a + 1; b < pictures.size(); ++b)
            EXPECT_NE(pictures[a].GetPixels32(), pictures[b].GetPixels32()) << a << " and " << b;
    // The annotation list shows its light rows in the lower half; the opaque service panel over it
    // hides them; the question dims the view around its dialog.
    const double listRows = Brightness(pictures[2], 460, 900);
    EXPECT_GT(listRows, Brightness(pictures[3], 460, 900) + 30);
    EXPECT_LT(Brightness(pictures[4], 0, 200), Brightness(pictures[2], 0, 200) * 0.7);
}

}  // namespace
}  // namespace Tessel::Vela::Service::Testing
