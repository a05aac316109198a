// The static session state and the server address helpers of the chosen target.
#include "service/account/GlobalConfig.h"

#include <gtest/gtest.h>

namespace Tessel::Vela::Toolbox {
namespace {

// Checks how MapValidationToolConfig turns a version and a GPU flag into a path suffix and then,
// with the host in front, into a full address. The rest follows the static session in GlobalConfig
// through SignIn, Select and SignOut. That session is shared by the whole process, so these tests
// call Reset before they look at it.
TEST(MapValidationToolConfigTest, ServerSuffixAddsTheGpuPathOnlyUpToVersion3) {
    const struct {
        int version;
        bool gpu;
        const char* suffix;
    } cases[] = {
        {3, true, "/v3/gpu"}, {3, false, "/v3"},    {4, true, "/v4"},     {2, false, "/v2"},
        {5, true, "/v5"},     {1, true, "/v1/gpu"}, {0, true, "/v0/gpu"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MapValidationToolConfig::ServerSuffix(c.version, c.gpu), c.suffix) << c.version << " " << c.gpu;
    }
}

TEST(MapValidationToolConfigTest, ServerAddressUsesOneHostPerApiVersionFrom3On) {
    const std::string suffix = "-api.loc.test";
    // Version 3 gets the versioned host and still the GPU path, version 5 the versioned host
    // alone, and version 2 the plain cls host.
    EXPECT_EQ(MapValidationToolConfig::ServerAddress(3, 3, true, suffix), "https://clsv3-api.loc.test/v3/gpu");
    EXPECT_EQ(MapValidationToolConfig::ServerAddress(5, 5, true, suffix), "https://clsv5-api.loc.test/v5");
    EXPECT_EQ(MapValidationToolConfig::ServerAddress(2, 2, false, suffix), "https://cls-api.loc.test/v2");
}

TEST(GlobalConfigTest, StartsSignedOutWithAnEmptyChoice) {
    GlobalConfig::Reset();
    EXPECT_FALSE(GlobalConfig::SignedIn());
    EXPECT_TRUE(GlobalConfig::Token.OnNone());
    EXPECT_FALSE(GlobalConfig::AllowNoTfsRemote);
    // An assertion, because the lines below dereference the pointer: an empty choice is an empty
    // record, not a null pointer.
    ASSERT_NE(GlobalConfig::SelectedConfig, nullptr);
    EXPECT_TRUE(GlobalConfig::SelectedConfig->CLSInfo.OnNone());
    EXPECT_TRUE(GlobalConfig::SelectedConfig->Annotation.OnNone());
    EXPECT_TRUE(GlobalConfig::SelectedConfig->CLSAddressReplacement.OnNone());
}

TEST(GlobalConfigTest, SignInFromEmptyValuesStaysSignedOut) {
    GlobalConfig::Reset();
    // Calling SignIn is not enough to be signed in; empty values leave the state as Reset made it.
    GlobalConfig::SignIn({}, {});
    EXPECT_FALSE(GlobalConfig::SignedIn());
    EXPECT_TRUE(GlobalConfig::Token.OnNone());
}

TEST(GlobalConfigTest, SignOutForgetsTheChoiceSoTheNextSessionStartsEmpty) {
    GlobalConfig::Reset();
    GlobalConfig::SignIn(Service::AccessInfo{"key", "secret", {}}, std::string("token"));
    ASSERT_TRUE(GlobalConfig::SignedIn());
    MapValidationToolConfig choice;
    Service::CLSInfo service;
    service.AppID = "app";
    choice.CLSInfo = service;
    choice.CLSAddressReplacement = std::string();
    GlobalConfig::Select(choice);
    // Holds on to the selected record across SignOut, which therefore has to put a new record in
    // place and not clear this one.
    const auto chosen = GlobalConfig::SelectedConfig;
    EXPECT_EQ(chosen->CLSInfo.Value().AppID, "app");
    EXPECT_TRUE(chosen->CLSAddressReplacement.OnSome());

    GlobalConfig::SignOut();
    EXPECT_FALSE(GlobalConfig::SignedIn());
    EXPECT_TRUE(GlobalConfig::Token.OnNone());
    EXPECT_TRUE(GlobalConfig::SelectedConfig->CLSInfo.OnNone());
    // The record stored earlier is a separate one and stays as it was for whoever holds it.
    EXPECT_EQ(chosen->CLSInfo.Value().AppID, "app");
    // Signing in with the same account must not bring the earlier choice back.
    GlobalConfig::SignIn(Service::AccessInfo{"key", "secret", {}}, std::string("token"));
    EXPECT_TRUE(GlobalConfig::SelectedConfig->CLSInfo.OnNone());
}

}  // namespace
}  // namespace Tessel::Vela::Toolbox
