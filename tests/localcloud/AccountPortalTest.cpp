/*
 * Exercises password sign-in and the rights query of the account host against the in-process
 * server. Sign-in posts a form and gets the API key, secret and token in a JSON body; the rights
 * query then takes that token in a header. Refusals are checked by HTTP status, and for sign-in
 * also by the body's code and the absence of credentials.
 */
#include "CloudTestSupport.h"

namespace Tessel::Vela::LocalCloud::Testing {
namespace {

class AccountPortalTest : public InProcessCloud {};

const std::string LoginUrl = "https://account.vela.example/user/login/mobile";
const std::string RightUrl = "https://account.vela.example/user/right/own/99";

TEST_F(AccountPortalTest, SignInWithTheDemoPasswordGivesKeysAndToken) {
    auto result = client->PostUrlEncoded(LoginUrl, "username=demo&password=vela-demo");
    ASSERT_EQ(result.Code, CURLE_OK) << result.Error;
    ASSERT_EQ(result.Status, 200);
    auto body = result.JsonBody();
    EXPECT_EQ(body["code"], 0);
    EXPECT_EQ(body["apiKey"], DemoApiKey);
    EXPECT_EQ(body["apiSecret"], DemoSecret);
    EXPECT_EQ(body["token"], DemoToken);
}

TEST_F(AccountPortalTest, RefusedSignInsCarryANonZeroCode) {
    struct Case {
        const char* Form;
        long Status;
    };
    // A wrong value gives 401, a missing field 400. The %20 decodes to a trailing space, so the
    // password must be compared without trimming.
    const Case cases[] = {
        {"username=demo&password=wrong", 401},
        {"username=demo&password=vela-demo%20", 401},  // one extra space is another password
        {"username=nobody&password=vela-demo", 401},
        {"username=demo", 400},
        {"password=vela-demo", 400},
    };
    for (const auto& c : cases) {
        auto result = client->PostUrlEncoded(LoginUrl, c.Form);
        EXPECT_EQ(result.Status, c.Status) << c.Form;
        auto body = result.JsonBody();
        EXPECT_NE(body["code"], 0) << c.Form;
        EXPECT_FALSE(body.contains("apiSecret")) << c.Form;
        EXPECT_FALSE(body.contains("token")) << c.Form;
    }
}

TEST_F(AccountPortalTest, SignInIsAPostOnly) {
    // These credentials succeed in a POST, so only the method can cause the refusal.
    auto result = client->Get(LoginUrl + "?username=demo&password=vela-demo");
    EXPECT_EQ(result.Status, 405);
}

TEST_F(AccountPortalTest, RightsAnswerByTheBareTokenInAuthorization) {
    struct Case {
        std::string Url;
        Entries Headers;
        long Status;
    };
    // The header holds the token alone; a Bearer prefix makes it a different value. The last case
    // sends a valid token for another number in the path, hence 403 and not 401.
    const Case cases[] = {
        {RightUrl, {{"Authorization", DemoToken}}, 200},
        {RightUrl, {{"Authorization", std::string("Bearer ") + DemoToken}}, 401},
        {RightUrl, {{"Authorization", "not-a-token"}}, 401},
        {RightUrl, {}, 401},
        {"https://account.vela.example/user/right/own/98", {{"Authorization", DemoToken}}, 403},
    };
    for (const auto& c : cases) {
        auto result = client->Get(c.Url, c.Headers);
        EXPECT_EQ(result.Status, c.Status) << c.Url << " " << (c.Headers.empty() ? "" : c.Headers[0].second);
    }
}

TEST_F(AccountPortalTest, PortalPathsAreNotServedOnOtherHosts) {
    auto result =
        client->PostUrlEncoded("https://devcenter.vela.example/user/login/mobile", "username=demo&password=vela-demo");
    // This host is known but lacks the path. The next request fails earlier, at the host itself,
    // which only its body text reveals.
    EXPECT_EQ(result.Status, 404);
    auto unknown = client->Get("https://elsewhere.vela.example/user/right/own/99", {{"Authorization", DemoToken}});
    EXPECT_EQ(unknown.Status, 404);
    EXPECT_NE(unknown.Body.find("unknown host"), std::string::npos);
}

}  // namespace
}  // namespace Tessel::Vela::LocalCloud::Testing
