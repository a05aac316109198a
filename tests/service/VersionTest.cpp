// Version texts: dotted versions, package versions, version-name mapping, blocked versions and the
// authoring tool's version table.
#include "base/Log.h"
#include "service/catalogue/BlocksInfo.h"
#include "service/catalogue/CLSInfo.h"
#include "service/versions/StudioVersionTable.h"
#include "service/versions/VersionMapper.h"
#include "service/versions/VersionTable.h"

#include <gtest/gtest.h>

#include <limits>

namespace Tessel::Vela::Service {
namespace {

// A package version text with the number it must give. Text that cannot be parsed is expected as
// the two-component 0.0, which differs from a parsed 0.0.0.0.
struct PackageCase {
    const char* text;
    VersionNumber expected;
};

class ParsePackageVersionTest : public ::testing::TestWithParam<PackageCase> {};

TEST_P(ParsePackageVersionTest, Parses) {
    EXPECT_EQ(VersionTable::ParsePackageVersion(GetParam().text), GetParam().expected) << GetParam().text;
}

// The value that each of the four components takes for the "?.?.?" texts, which makes them sort
// above any ordinary version.
constexpr auto Max = std::numeric_limits<std::int32_t>::max();

// The fourth component is the first identifier after '+', if it is a number without a leading
// zero: "+3479.29312eeb" gives 3479, while "+abc.45" and "+0123" give 0 and leave the rest valid.
// A pre-release part such as "-rc.1" is dropped. A leading zero in the main numbers or in the
// pre-release, a missing patch number or a bare '+' makes the whole text 0.0, and so does
// 99999999999, which does not fit 32 bits.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParsePackageVersionTest,
    ::testing::Values(PackageCase{"4.7.0+3479.29312eeb", {4, 7, 0, 3479}}, PackageCase{"4.7.0+3251", {4, 7, 0, 3251}},
                      PackageCase{"2.7.0", {2, 7, 0, 0}}, PackageCase{"2.7", {0, 0}},
                      PackageCase{"1.2.3-beta+45.abc", {1, 2, 3, 45}}, PackageCase{"1.2.3-rc.1", {1, 2, 3, 0}},
                      PackageCase{"1.2.3+abc.45", {1, 2, 3, 0}}, PackageCase{"1.2.3+0123", {1, 2, 3, 0}},
                      PackageCase{"01.2.3", {0, 0}}, PackageCase{"1.2.3-01", {0, 0}}, PackageCase{"v1.2.3", {0, 0}},
                      PackageCase{"1.2.3+", {0, 0}}, PackageCase{"", {0, 0}},
                      PackageCase{"?.?.?", {Max, Max, Max, Max}}, PackageCase{"?.?.?-anything", {Max, Max, Max, Max}},
                      PackageCase{"99999999999.0.0", {0, 0}}));

// A component that was not given differs from a zero: 3.0 is lower than 3.0.0, which is lower than
// 3.0.0.0. An earlier component still decides first, so 3.0.9 stays below 3.1. ToString prints
// just the components that were given.
TEST(VersionNumberTest, MissingComponentsCountBelowZero) {
    EXPECT_LT(VersionNumber(3, 0), VersionNumber(3, 0, 0));
    EXPECT_LT(VersionNumber(3, 0, 0), VersionNumber(3, 0, 0, 0));
    EXPECT_LT(VersionNumber(2, 9), VersionNumber(3, 0));
    EXPECT_LT(VersionNumber(3, 0, 9), VersionNumber(3, 1));
    EXPECT_EQ(VersionNumber(5, 0).ToString(), "5.0");
    EXPECT_EQ(VersionNumber(4, 7, 0, 3479).ToString(), "4.7.0.3479");
}

TEST(VersionNumberTest, TryParseAcceptsTwoToFourDecimalComponents) {
    EXPECT_EQ(VersionNumber::TryParse("3.0").Value(), VersionNumber(3, 0));
    EXPECT_EQ(VersionNumber::TryParse("1.2.3.4").Value(), VersionNumber(1, 2, 3, 4));
    // The list covers too few and too many components, empty components at the start, middle and
    // end, signs, letters, and 4294967296, which is 2 to the 32nd and would wrap to 0 if the
    // overflow went unnoticed.
    for (const char* bad : {"3", "test", "1.2.3.4.5", "1..2", "1.-2", "1.2a", "", ".1", "1.2.", "4294967296.0"}) {
        EXPECT_TRUE(VersionNumber::TryParse(bad).OnNone()) << bad;
    }
}

TEST(VersionNumberTest, ApiMajorVersionTakesDottedOrBareNumbers) {
    EXPECT_EQ(ApiMajorVersion("3.0").Value(), 3);
    EXPECT_EQ(ApiMajorVersion("2.5.1").Value(), 2);
    // A bare "3" is accepted here although TryParse refuses it for having a single component.
    EXPECT_EQ(ApiMajorVersion("3").Value(), 3);
    EXPECT_TRUE(ApiMajorVersion("v3").OnNone());
}

TEST(VersionMapperTest, MapsThroughPrefixOrUnmapPrefix) {
    // The prefix is put in front before the lookup, so "3.0" is searched as "V3.0". A miss comes
    // back marked as unrecognized.
    const VersionMapper cls({{"V3.0", "Vela 3"}}, "V", "");
    EXPECT_EQ(cls.MapVersionOrDefault("3.0"), "Vela 3");
    EXPECT_EQ(cls.MapVersionOrDefault("2.9"), "Unrecognized-2.9");
    // Here the lookup uses the text as it is, and the second prefix matters on a miss: "esm2-7" is
    // not in the map but starts with "esm2-", so the remainder "7" is shown. "other" lacks that
    // prefix and is marked as unrecognized.
    const VersionMapper product({{"esm2-8", "8 (current)"}}, "", "esm2-");
    EXPECT_EQ(product.MapVersionOrDefault("esm2-8"), "8 (current)");
    EXPECT_EQ(product.MapVersionOrDefault("esm2-7"), "7");
    EXPECT_EQ(product.MapVersionOrDefault("other"), "Unrecognized-other");
}

// A service version, a list of blocked versions and the expected verdict.
struct BlockedCase {
    const char* version;
    std::vector<std::string> list;
    bool blocked;
};

class IsVersionBlockedTest : public ::testing::TestWithParam<BlockedCase> {};

TEST_P(IsVersionBlockedTest, Decides) {
    EXPECT_EQ(StudioVersionTable::IsVersionBlocked(GetParam().version, GetParam().list), GetParam().blocked);
}

// A version is blocked when it equals a listed one or is higher: 5.0 in the list blocks 5.0 and
// 5.1 but not 4.9. "test" is no number and is blocked just by the same text. The entry "x" cannot
// be parsed and must not stop the search before 4.0 is reached.
INSTANTIATE_TEST_SUITE_P(Cases, IsVersionBlockedTest,
                         ::testing::Values(BlockedCase{"test", {"test"}, true}, BlockedCase{"test", {"1.0"}, false},
                                           BlockedCase{"5.0", {"5.0"}, true}, BlockedCase{"5.1", {"5.0"}, true},
                                           BlockedCase{"4.9", {"5.0"}, false}, BlockedCase{"5.0", {"x", "4.0"}, true},
                                           BlockedCase{"5.0", {}, false}));

// The table is one instance for the whole process, so it is reset before and after each test;
// otherwise versions decoded by one test would decide the outcome of the next.
class StudioVersionTableTest : public ::testing::Test {
protected:
    void SetUp() override { table.Reset(); }
    void TearDown() override { table.Reset(); }
    StudioVersionTable& table = StudioVersionTable::Instance();
};

TEST_F(StudioVersionTableTest, CurrentVersionIsTheToolsOwn) {
    // The expectations of the Decode test depend on this number: whether a minimum blocks a
    // service is decided by comparing it with 2.7.0.3479.
    EXPECT_EQ(table.CurrentVersion, VersionNumber(2, 7, 0, 3479));
}

TEST_F(StudioVersionTableTest, DecodeBlocksServiceVersionsThatNeedANewerTool) {
    // Each minimum names the lowest tool version for a service version. The tool is 2.7.0.3479, so
    // 2.5.0 leaves 5.0 open and 2.8.0 blocks 6.0. In blockMin the build number decides: 3479 is
    // met exactly and 4.0 stays open, while 3480 is one too high and blocks 4.5.
    table.Decode(R"({"latest": "2.8.1+3600", "clsMin": {"5.0": "2.5.0", "6.0": "2.8.0"},
                     "blockMin": {"4.0": "2.7.0+3479", "4.5": "2.7.0+3480"}, "changeLog": {"zh": "修复", "en": ""}})");
    EXPECT_EQ(table.LatestVersionString.Value(), "2.8.1+3600");
    EXPECT_EQ(table.LatestVersion.Value(), VersionNumber(2, 8, 1, 3600));
    EXPECT_EQ(table.BlockedCLSVersions, std::vector<std::string>{"6.0"});
    EXPECT_EQ(table.BlockedBlocksVersions, std::vector<std::string>{"4.5"});
    EXPECT_EQ(table.ChangeLog.at("zh"), "修复");
    EXPECT_EQ(table.ChangeLog.at("en"), "");
    EXPECT_TRUE(table.IsCLSBlocked("6.0"));
    // 6.2 is not listed itself but is higher than the blocked 6.0.
    EXPECT_TRUE(table.IsCLSBlocked("6.2"));
    EXPECT_FALSE(table.IsCLSBlocked("5.0"));
}

TEST_F(StudioVersionTableTest, DecodeRejectsMissingLatestAndKeepsState) {
    table.Decode(R"({"latest": "2.7.0", "clsMin": {"9.0": "3.0.0"}})");
    // The refused text carries an empty clsMin, which would clear the blocked list if it were
    // applied before the check for "latest" failed.
    EXPECT_THROW(table.Decode(R"({"clsMin": {}})"), std::runtime_error);  // "invalid data"
    EXPECT_THROW(table.Decode("[]"), std::exception);
    EXPECT_EQ(table.LatestVersionString.Value(), "2.7.0");
    EXPECT_EQ(table.BlockedCLSVersions, std::vector<std::string>{"9.0"});
}

TEST(ServiceRecordTest, VersionOfTestServicesAndUnparsableVersions) {
    // The warnings are provoked on purpose, so they are kept off standard error. The switch is
    // global and has to be turned on again at the end of the test.
    Engine::Log::SetEchoToStandardError(false);
    Engine::LogCapture log;
    CLSInfo service;
    service.VersionString = "test";
    EXPECT_EQ(service.Version(), VersionNumber(5, 0));
    // "test" and an unparsable text give the same 5.0, but "test" is an expected value and leaves
    // no warning.
    EXPECT_TRUE(log.lines().empty());
    service.VersionString = "3.1";
    EXPECT_EQ(service.Version(), VersionNumber(3, 1));
    service.VersionString = "abc";
    EXPECT_EQ(service.Version(), VersionNumber(5, 0));
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Warning, "cannot parse version abc, replace with 5.0"));
    BlocksInfo blocks;
    blocks.VersionString = "abc";
    // The replacement depends on the kind of service: 5.0 for CLSInfo, 4.0 for BlocksInfo.
    EXPECT_EQ(blocks.Version(), VersionNumber(4, 0));
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Warning, "cannot parse version abc, replace with 4.0"));
    Engine::Log::SetEchoToStandardError(true);
}

TEST(ServiceRecordTest, StatusTextsAndAccess) {
    const std::vector<std::pair<std::int32_t, std::string>> texts = {
        {1, "使用中"},   {2, "即将到期"}, {3, "已过期"},
        {4, "已停用"},   {6, "开通中"},   {7, "开通失败"},
        {8, "等待开通"}, {10, "已归档"},  {ToolTooOldStatus, "工具版本过低"},
        {0, "Unknown"},  {5, "Unknown"},  {9, "Unknown"},
        {11, "Unknown"}};
    for (const auto& [status, text] : texts) EXPECT_EQ(ServiceStatusText(status), text) << status;
    CLSInfo service;
    // Status 0 has no text of its own but still grants access, as do in use (1) and soon to expire
    // (2). Expired, stopped, archived, a tool that is too old and a negative status do not.
    for (std::int32_t status : {0, 1, 2}) {
        service.Status = status;
        EXPECT_TRUE(service.Accessible()) << status;
    }
    for (std::int32_t status : {3, 4, 10, ToolTooOldStatus, -1}) {
        service.Status = status;
        EXPECT_FALSE(service.Accessible()) << status;
    }
    service.Feature = 1;
    EXPECT_EQ(service.FeatureString(), "AC");
    service.Feature = 2;
    EXPECT_EQ(service.FeatureString(), "");
}

TEST(ServiceRecordTest, DefaultDomainsFollowTheApiVersionAndTheGivenSuffix) {
    const std::string suffix = "-api.loc.test";
    // API versions 3 and 4 appear in the host name, while version 2 uses the name without a
    // number. A domain given to the constructor takes precedence over the derived one.
    EXPECT_EQ(CLSInfo::DefaultDomain(3, suffix), "clsv3-api.loc.test");
    EXPECT_EQ(CLSInfo::DefaultDomain(2, suffix), "cls-api.loc.test");
    EXPECT_EQ(BlocksInfo::DefaultDomain(4, suffix), "armapv4-api.loc.test");
    EXPECT_EQ(CLSInfo("", "3.0", suffix).Domain(), "clsv3-api.loc.test");
    EXPECT_EQ(CLSInfo("own.example", "3.0", suffix).Domain(), "own.example");
    EXPECT_EQ(BlocksInfo("", "2.0", suffix).Domain(), "armap-api.loc.test");
    EXPECT_EQ(BlocksInfo("", "", suffix).Domain(), "armap-api.loc.test");  // no API version: the unversioned host
}

TEST(ServiceRecordTest, GroupsCompareNewerFirst) {
    CLSGroupInfo older, newer;
    older.Created = 1;
    newer.Created = 2;
    // The result is reversed against the creation time: the older group compares as greater, so an
    // ascending sort puts the newest group first.
    EXPECT_EQ(older.CompareTo(newer), 1);
    EXPECT_EQ(newer.CompareTo(older), -1);
    EXPECT_EQ(older.CompareTo(older), 0);
    // Both groups get the same ID while their creation times still differ, so equality of IDs does
    // not depend on Created.
    older.ID = newer.ID = "g";
    EXPECT_TRUE(older.IsIDEqual(newer));
}

}  // namespace
}  // namespace Tessel::Vela::Service
