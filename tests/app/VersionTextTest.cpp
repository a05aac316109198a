// The version texts come from one generated header (base/Version.h, from the CMake project version):
// the command line, the application record and the documents the toolbox writes all show it.
#include "base/Version.h"
#include "engine/platform/Application.h"
#include "engine/scene/Engine.h"
#include "localize/data/Application.h"
#include "primitives/VersionNumber.h"
#include "support/CommandRun.h"
#include "validation/tva/TvaEncoder.h"

#include <gtest/gtest.h>

#include <string>

namespace Tessel::Vela {
namespace {

TEST(VersionTextTest, TheProductVersionWithItsBuildIsWhatEveryPlaceShows) {
    const std::string product = Build::ProductVersion;
    const std::string text = Build::VersionText;
    const Optional<VersionNumber> parsed = VersionNumber::TryParse(product);  // filled in, "major.minor.patch"
    ASSERT_TRUE(parsed.OnSome()) << product;
    EXPECT_GE(parsed.Value().Build, 0) << product;
    EXPECT_EQ(text.rfind(product + "+", 0), 0u) << text;
    EXPECT_GT(text.size(), product.size() + 1);

    const auto run = Testing::RunToolboxCommand({"--version"});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.out, text + "\n");

    Engine::EngineScope engine;
    EXPECT_EQ(Engine::Application::version(), product);
    EXPECT_EQ(std::string(Validation::Data::Application::ToolVersion), text);
    EXPECT_EQ(std::string(Tva::TvaEncoder::GeneratedBy), "Tessel Vela Studio " + text);
}

}  // namespace
}  // namespace Tessel::Vela
