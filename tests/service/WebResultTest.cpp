// Field rules of the result records (FromJson, ToJson) and the decoding of finished exchanges
// (ParseWebResult) with its log lines.
#include "base/Log.h"
#include "service/catalogue/CatalogueResults.h"
#include "service/Network/WebResultExtension.h"

#include <gtest/gtest.h>

namespace Tessel::Vela::Service::Network {
namespace {

using Engine::HttpMethod;
using Engine::HttpRequest;
using Engine::HttpResult;

// The defaults differ from zero and empty, so a test can tell an absent member from one decoded as
// 0 or "". VisitFields is a template on Self so that one list of names can serve a record being
// filled and a const record being written.
struct Inner {
    std::int32_t n = 7;
    std::string s = "default";
    template <class Self, class V> static void VisitFields(Self& self, V& visit) {
        visit("n", self.n);
        visit("s", self.s);
    }
};

// Holds one member of each kind the decoder has to handle: 32-bit and 64-bit integers, a bool,
// text, an optional text, nested and optional records, lists and a string table. The order of the
// visit calls matters as well, because ToJsonWritesEveryMemberAndReadsBack compares the written
// text literally.
class SampleResult : public WebResult {
public:
    std::int32_t number = 5;
    std::int64_t big = 0;
    bool flag = false;
    std::string text = "keep";
    Optional<std::string> maybe;
    Inner inner;
    Optional<Inner> maybeInner;
    std::vector<Inner> list;
    std::vector<std::string> names;
    std::map<std::string, std::string> table;

    std::string ToJson() const override { return Json::Write(*this); }
    template <class Self, class V> static void VisitFields(Self& self, V& visit) {
        visit("number", self.number);
        visit("big", self.big);
        visit("flag", self.flag);
        visit("text", self.text);
        visit("maybe", self.maybe);
        visit("inner", self.inner);
        visit("maybeInner", self.maybeInner);
        visit("list", self.list);
        visit("names", self.names);
        visit("table", self.table);
    }
};

// Empty text is not a parse error: it yields a null pointer, whereas a single space throws, as
// TextThatIsNotAnObjectIsAnArgumentError checks.
TEST(FromJsonTest, NullOrEmptyTextGivesNull) { EXPECT_EQ(WebResult::FromJson<SampleResult>(""), nullptr); }

// "Number" does not match "number", so it counts as unknown and 5 stays. The value of "other"
// nests an object inside an array, and the reader has to skip the whole of it to arrive at "flag"
// correctly.
TEST(FromJsonTest, AbsentMembersKeepDefaultsAndUnknownMembersAreIgnored) {
    auto record = WebResult::FromJson<SampleResult>(R"({"Number": 9, "other": [1, {"x": null}], "flag": true})");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->number, 5) << "member names are case-sensitive";
    EXPECT_TRUE(record->flag);
    EXPECT_EQ(record->text, "keep");
    EXPECT_TRUE(record->maybe.OnNone());
    EXPECT_TRUE(record->maybeInner.OnNone());
    EXPECT_EQ(record->inner.n, 7);
}

TEST(FromJsonTest, NestedRecordsListsAndTablesDecode) {
    auto record = WebResult::FromJson<SampleResult>(
        R"({"number": -2147483648, "big": 9007199254740993, "text": "\u5927\"q", "maybe": "",
            "inner": {"n": 1}, "maybeInner": {"s": "x"}, "list": [{"n": 2}, {"s": "y"}],
            "names": ["a", "b"], "table": {"V3.0": "Vela 3"}})");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->number, INT32_MIN);
    EXPECT_EQ(record->big, 9007199254740993LL);
    EXPECT_EQ(record->text, "大\"q");
    // A present but empty string is a value, distinct from an absent member, which gives OnNone.
    ASSERT_TRUE(record->maybe.OnSome());
    EXPECT_EQ(record->maybe.Value(), "");
    // A nested record given in part keeps its own defaults for the rest. The same holds for the
    // optional record, which starts from a default Inner: "s" becomes "x" while n stays 7.
    EXPECT_EQ(record->inner.n, 1);
    EXPECT_EQ(record->inner.s, "default");
    ASSERT_TRUE(record->maybeInner.OnSome());
    EXPECT_EQ(record->maybeInner.Value().s, "x");
    EXPECT_EQ(record->maybeInner.Value().n, 7);
    ASSERT_EQ(record->list.size(), 2u);
    EXPECT_EQ(record->list[0].n, 2);
    EXPECT_EQ(record->list[1].s, "y");
    EXPECT_EQ(record->names, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(record->table.at("V3.0"), "Vela 3");
}

// An explicit null acts like an absent member for a number, a text, an optional and a list. It
// neither raises the wrong-kind error nor resets the value to zero or "".
TEST(FromJsonTest, NullMembersKeepDefaults) {
    auto record = WebResult::FromJson<SampleResult>(R"({"number": null, "text": null, "maybe": null, "list": null})");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->number, 5);
    EXPECT_EQ(record->text, "keep");
    EXPECT_TRUE(record->maybe.OnNone());
}

// One text with a single wrong member, and the path of that member which the error message has to
// contain.
struct BadMember {
    const char* json;
    const char* fragment;
};

class FromJsonErrorTest : public ::testing::TestWithParam<BadMember> {};

// Without an exception, FAIL ends the test with the offending text. Just JsonFieldError is caught,
// so a different exception type also fails the case. The path is searched as a substring, which
// leaves the rest of the wording free.
TEST_P(FromJsonErrorTest, WrongKindsAreErrorsNamingTheMember) {
    try {
        WebResult::FromJson<SampleResult>(GetParam().json);
        FAIL() << "no error for " << GetParam().json;
    } catch (const Json::JsonFieldError& error) {
        EXPECT_NE(std::string(error.what()).find(GetParam().fragment), std::string::npos) << error.what();
    }
}

// 2147483648 is one above the 32-bit maximum and 18446744073709551615 is 2^64 - 1, beyond a signed
// 64-bit integer; both must be refused, not wrapped. No conversion between kinds takes place
// either: 1 is no bool and "1" is no number. In the paths $ is the root, list items carry their
// index and table entries their key.
INSTANTIATE_TEST_SUITE_P(Cases, FromJsonErrorTest,
                         ::testing::Values(BadMember{R"({"number": 1.5})", "$.number"},
                                           BadMember{R"({"number": 2147483648})", "$.number"},
                                           BadMember{R"({"big": 18446744073709551615})", "$.big"},
                                           BadMember{R"({"text": 3})", "$.text"}, BadMember{R"({"flag": 1})", "$.flag"},
                                           BadMember{R"({"inner": []})", "$.inner"},
                                           BadMember{R"({"list": [{"n": "1"}]})", "$.list[0].n"},
                                           BadMember{R"({"table": {"k": 1}})", "$.table.k"}));

// Here the text as a whole is unusable, so the error is JsonArgumentError and not the field error
// with a path. "null" is valid JSON but no object, and it throws where empty text would return a
// null pointer.
TEST(FromJsonTest, TextThatIsNotAnObjectIsAnArgumentError) {
    for (const char* text : {"not json", "[1,2]", "\"text\"", "null", "{\"a\":", " "}) {
        EXPECT_THROW(WebResult::FromJson<SampleResult>(text), Json::JsonArgumentError) << text;
    }
}

// The output is compact and in visit order. Members that were not given are written with their
// defaults and an empty optional as null, which reading turns back into OnNone. Comparing the
// second text with the first therefore checks the whole record at once.
TEST(FromJsonTest, ToJsonWritesEveryMemberAndReadsBack) {
    auto record =
        WebResult::FromJson<SampleResult>(R"({"number": 3, "maybe": "m", "names": ["x"], "table": {"a": "b"}})");
    ASSERT_NE(record, nullptr);
    const std::string json = record->ToJson();
    EXPECT_EQ(json, R"({"number":3,"big":0,"flag":false,"text":"keep","maybe":"m","inner":{"n":7,"s":"default"},)"
                    R"("maybeInner":null,"list":[],"names":["x"],"table":{"a":"b"}})");
    auto again = WebResult::FromJson<SampleResult>(json);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->ToJson(), json);
}

// The body of an answer with the status and message that CloudServiceResult must derive from it.
struct StatusCase {
    const char* json;
    std::int32_t status;
    const char* message;
};

class CloudStatusTest : public ::testing::TestWithParam<StatusCase> {};

TEST_P(CloudStatusTest, StatusCodeAndMessageFollowTheirPriorities) {
    auto record = WebResult::FromJson<CloudServiceResult>(GetParam().json);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->StatusCode(), GetParam().status);
    EXPECT_EQ(record->Msg(), GetParam().message);
}

// The status comes from statusCode, then status, then code, and is -999 when none is given. Zero
// counts as given: statusCode 0 wins over status 4. For the message, msg precedes message; an
// empty msg still wins and gives "", but a null msg counts as absent and lets "m" through.
INSTANTIATE_TEST_SUITE_P(Cases, CloudStatusTest,
                         ::testing::Values(StatusCase{"{}", -999, ""}, StatusCase{R"({"code": 3})", 3, ""},
                                           StatusCase{R"({"status": 4, "code": 3})", 4, ""},
                                           StatusCase{R"({"statusCode": 0, "status": 4, "code": 3})", 0, ""},
                                           StatusCase{R"({"statusCode": -999, "status": -999})", -999, ""},
                                           StatusCase{R"({"code": 0, "message": "m"})", 0, "m"},
                                           StatusCase{R"({"msg": "", "message": "m"})", -999, ""},
                                           StatusCase{R"({"msg": "x", "message": "m"})", -999, "x"},
                                           StatusCase{R"({"msg": null, "message": "m"})", -999, "m"}));

// A missing code means 0 here, unlike CloudServiceResult, where it gives -999.
TEST(DevCenterResultTest, CodeDefaultsToSuccess) {
    auto record = WebResult::FromJson<DevCenterResult>(R"({"message": "hello"})");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->StatusCode(), 0);
    EXPECT_EQ(record->Msg(), "hello");
}

// The creation time 1693526400000 does not fit in 32 bits, so it also checks the width of that
// member. The list lies inside an optional, hence the assertions on OnSome and on the sizes before
// anything is indexed.
TEST(DevCenterResultTest, CatalogueRecordsDecodeNestedServices) {
    auto record = WebResult::FromJson<VelaCLSResult>(
        R"({"code":0,"value":[{"isTrail":1,"name":"G","qps":2,"createTime":1693526400000,"id":"g",)"
        R"("cls":[{"name":"S","uuid":"u","ver":"5.0","apiVer":"3.0","status":1,"appUrl":"https://x","feature":1}]}]})");
    ASSERT_NE(record, nullptr);
    ASSERT_TRUE(record->value.OnSome());
    ASSERT_EQ(record->value.Value().size(), 1u);
    const auto& group = record->value.Value()[0];
    EXPECT_EQ(group.createTime, 1693526400000LL);
    ASSERT_EQ(group.cls.size(), 1u);
    EXPECT_EQ(group.cls[0].apiVer, "3.0");
    EXPECT_EQ(group.cls[0].feature, 1);
}

// Builds a request that is already complete, so no network is involved. The address carries a
// token in its query, which lets a test check that the log does not quote it.
std::shared_ptr<HttpRequest> Finished(HttpResult outcome, long status, std::string body, std::string error = {}) {
    return HttpRequest::CreateCompleted(HttpMethod::Get, "https://h.example/p?token=secret-token", outcome, status,
                                        std::move(body), std::move(error));
}

// The tests provoke error lines on purpose, so the echo to standard error is off while they run.
// The setting is static and outlives the fixture, so TearDown has to switch it back on. Each test
// gets a new fixture and with it a new capture, which is why exact line counts can be asserted.
class ParseWebResultTest : public ::testing::Test {
protected:
    void SetUp() override { Engine::Log::SetEchoToStandardError(false); }
    void TearDown() override { Engine::Log::SetEchoToStandardError(true); }
    Engine::LogCapture log;
};

// A failing HTTP status does not stop the decoding: the caller still gets the record, with the
// body unchanged in RawText. The log line joins the record's own code and message as "500: x".
TEST_F(ParseWebResultTest, ServerErrorWithJsonBodyDecodesAndLogsItsCode) {
    auto finished = Finished(HttpResult::ProtocolError, 500, R"({"statusCode": 500, "msg": "x"})");
    auto record = WebResultExtension::ParseWebResult<CloudServiceResult>(*finished);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->GetStatusCode(), 500);
    EXPECT_EQ(record->GetMsg(), "x");
    EXPECT_EQ(record->RawText, R"({"statusCode": 500, "msg": "x"})");
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Error, "500: x"));
}

// The count of one matters as much as the text: no second line for the failed exchange or for the
// data may appear.
TEST_F(ParseWebResultTest, UnauthorizedLine) {
    auto finished = Finished(HttpResult::ProtocolError, 401, R"({"code": 401, "message": "unauthorized"})");
    auto record = WebResultExtension::ParseWebResult<DevCenterResult>(*finished);
    ASSERT_NE(record, nullptr);
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "401: unauthorized");
}

TEST_F(ParseWebResultTest, SuccessLogsNothing) {
    auto record =
        WebResultExtension::ParseWebResult<CloudServiceResult>(*Finished(HttpResult::Success, 200, R"({"code":0})"));
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(log.lines().empty());
}

// No body arrived, so there is nothing to decode and the transport's own error text is logged. The
// token from the address in Finished must not show up in that line.
TEST_F(ParseWebResultTest, NetworkFailureLogsTheClientErrorAndGivesNull) {
    auto finished = Finished(HttpResult::ConnectionError, 0, "", "Could not connect to server");
    EXPECT_EQ(WebResultExtension::ParseWebResult<CloudServiceResult>(*finished), nullptr);
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Error, "Could not connect to server"));
    EXPECT_FALSE(log.Contains("secret-token"));
}

// FromJson returns null for empty text without throwing, so there is no error text or raw data to
// report and "data error" stands alone.
TEST_F(ParseWebResultTest, EmptyAnswerIsADataError) {
    EXPECT_EQ(WebResultExtension::ParseWebResult<CloudServiceResult>(*Finished(HttpResult::Success, 200, "")), nullptr);
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "data error");
}

// Here decoding throws, which adds a line before "data error": the error followed, after a line
// break, by the body as received.
TEST_F(ParseWebResultTest, TextThatIsNotJsonLogsRawDataThenDataError) {
    EXPECT_EQ(WebResultExtension::ParseWebResult<CloudServiceResult>(*Finished(HttpResult::Success, 200, "<html>")),
              nullptr);
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].text.find("\nRaw data: <html>"), std::string::npos) << lines[0].text;
    EXPECT_EQ(lines[1].text, "data error");
}

// The JSON is well formed but code is a string, so the first line names the member by its path and
// "data error" follows as for unreadable text.
TEST_F(ParseWebResultTest, MemberOfWrongKindLogsItsTextThenDataError) {
    EXPECT_EQ(
        WebResultExtension::ParseWebResult<CloudServiceResult>(*Finished(HttpResult::Success, 200, R"({"code":"x"})")),
        nullptr);
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].text.find("$.code"), std::string::npos);
    EXPECT_EQ(lines[1].text, "data error");
}

// The body is cut off inside the token string, so decoding fails as it does for "<html>". For
// LoginResult the raw data line must carry a placeholder instead of the body, since even a
// truncated answer holds the complete apiSecret.
TEST_F(ParseWebResultTest, SignInAnswersAreNeverLoggedRaw) {
    const std::string truncated = R"({"code":0,"apiKey":"k","apiSecret":"very-secret","token":"tok)";
    EXPECT_EQ(WebResultExtension::ParseWebResult<LoginResult>(*Finished(HttpResult::Success, 200, truncated)), nullptr);
    EXPECT_FALSE(log.Contains("very-secret"));
    EXPECT_TRUE(log.Contains("Raw data: (withheld"));
    EXPECT_TRUE(log.Contains("data error"));
}

}  // namespace
}  // namespace Tessel::Vela::Service::Network
