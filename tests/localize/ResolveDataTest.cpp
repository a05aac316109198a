// Result records: construction from a tracker response, the JSON form, reading back, the text form,
// and saving (atomic, never overwriting another record).
#include "localize/data/ResolveData.h"
#include "localize/json/KnownEnums.h"
#include "localize/json/RecordJsonReader.h"
#include "localize/json/RecordJsonWriter.h"
#include "support/RecordFixtures.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

#include <sys/wait.h>
#include <unistd.h>

namespace Tessel::Vela::Validation::Data {
namespace {

using Testing::ReadWholeFile;
using Testing::TypicalResponseFacts;

class ResolveDataTest : public ::testing::Test {
protected:
    Testing::TemporaryFolder folder;
    // Declared after the folder because members are initialised in order of declaration and this
    // one reads the folder's path.
    Testing::PosedPhone phone{folder.path()};
};

TEST_F(ResolveDataTest, TypicalResponseGivesTheCompleteRecord) {
    ResolveData record(TypicalResponseFacts());
    // The response facts carry neither device nor request, so the caller assigns both after
    // construction.
    record.device = Device("ARCore");
    record.request = RequestInfo{{"https://cls-api." VELA_LOCALIZATION_DOMAIN "/loc", "app-1"}};

    // Comparing the whole text fixes member order and number format as well as values. With
    // rotation 90 the focal lengths swap, and the principal point (320.75, 240.5) becomes (480 -
    // 240.5, 320.75) = (239.5, 320.75). The device model piece uses the delimiter x because its
    // text contains a parenthesis followed by a quote, which would end a plain raw string.
    EXPECT_EQ(ToRecordJson(record),
              R"({"application":{"product":"VelaToolbox","engineVersion":"2022.3.9f1","platform":"Android",)"
              R"("tesselOpticVersion":"4.7.0","tesselOpticPluginVersion":"4.7.0+3479.29312eeb",)"
              R"("toolVersion":"2.7.0+3479.29312eeb"},)"
              R"("device":{"vioDevice":"ARCore","operatingSystem":"Android OS 13 / API-33",)"
              R"("processorType":"ARM64 FP ASIMD AES","processorFrequency":2841,"processorCount":8,)"
              R"("systemMemorySize":7468,"deviceUniqueIdentifier":"a1b2c3d4",)"
              R"x("deviceModel":"Xiaomi 2211133C (Device = fuxi, Model = 2211133C)","deviceName":"Pocket"},)x"
              R"("deviceInput":{"frameTimestamp":1234.5678,"location":{"latitude":31.25,"longitude":121.5,)"
              R"("altitude":12.5,"horizontalAccuracy":3.5,"verticalAccuracy":7.25},)"
              R"("accelerometer":{"x":0.25,"y":-9.75,"z":0.5,"timestamp":1234.5}},)"
              R"("frameInput":{"timestamp":1234.5678,"vioStatus":"Tracking","rotation":90,)"
              R"("focalLengthRotated":[501.25,500.5],"principalPointRotated":[239.5,320.75],)"
              R"("focalLengthRaw":[500.5,501.25],"principalPointRaw":[320.75,240.5],"widthRaw":640,)"
              R"("heightRaw":480,"widthRotated":480,"heightRotated":640},)"
              R"("request":{"cls":{"ServerAddress":"https://cls-api.)" VELA_LOCALIZATION_DOMAIN
              R"(/loc","AppID":"app-1"}},)"
              R"("response":{"status":"Found","instances":[{"blockId":"b-001","name":"Hall",)"
              R"("pose":[1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1]}],"serverResponseDuration":0.5,)"
              R"("serverCalculationDuration":0.125,)"
              R"("extraInfo":"{\"rotate\":90,\"locTotal\":200.5,\"locFeature\":50.25}",)"
              R"("extraInfoParsed":{"locTotal":200.5,"delay":299.5,"locFeature":50.25}}})");
    // The delay is the response duration in milliseconds less the server's total: 0.5 s is 500,
    // minus 200.5 gives 299.5. Values are printed with three decimals.
    EXPECT_EQ(record.ExtraInfoString(),
              Tessel::Optional<std::string>::CreateSome("loc: 200.500\n\tFeature: 50.250\ndelay: 299.500"));
}

TEST_F(ResolveDataTest, NameIsTheLocalTimeStampOfConstruction) {
    const ResolveData record(TypicalResponseFacts());
    ASSERT_TRUE(record.Name().has_value());
    EXPECT_TRUE(std::regex_match(*record.Name(), std::regex(R"(\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d\.\d{3}\.png)")))
        << *record.Name();
    // Name and Time agree because the moment is fixed at construction; reading the clock again in
    // either would let them drift apart.
    EXPECT_EQ(*record.Name(), FormatFileStamp(record.Time()) + ".png");
    EXPECT_TRUE(record.ToString(VELA_LOCALIZATION_DOMAIN).starts_with(FormatClockTime(record.Time()) + "\n"));
}

TEST_F(ResolveDataTest, ResponseWithoutExtraInformationHasNoRotatedValues) {
    auto facts = TypicalResponseFacts();
    facts.extraInfo.clear();
    const ResolveData record(facts);
    const std::string json = ToRecordJson(record);
    // The quotes are part of the search text so that it finds member names exactly. These members
    // are left out entirely, not written as null.
    for (const char* member : {"\"rotation\"", "\"focalLengthRotated\"", "\"principalPointRotated\"",
                               "\"widthRotated\"", "\"heightRotated\"", "\"extraInfoParsed\""}) {
        EXPECT_EQ(json.find(member), std::string::npos) << member;
    }
    EXPECT_TRUE(record.ExtraInfoString().OnNone());
    EXPECT_TRUE(record.frameInput->rotation.OnNone());
}

TEST_F(ResolveDataTest, ExtraInformationWithoutResponseDurationParsesNoTimings) {
    auto facts = TypicalResponseFacts();
    // The delay cannot be worked out without this duration, so the whole parsed section is dropped
    // although the extra information itself is valid.
    facts.serverResponseDuration = Tessel::Optional<double>::CreateNone();
    const ResolveData record(facts);
    EXPECT_TRUE(record.response->extraInfoParsed.OnNone());
    EXPECT_EQ(ToRecordJson(record).find("extraInfoParsed"), std::string::npos);
    EXPECT_EQ(ToRecordJson(record).find("serverResponseDuration"), std::string::npos);
    EXPECT_TRUE(record.ExtraInfoString().OnNone());
    // Rotation comes from the same text but needs no duration, so it is still there.
    EXPECT_EQ(record.frameInput->rotation, Tessel::Optional<std::int32_t>::CreateSome(90));
}

TEST_F(ResolveDataTest, RotationOf270KeepsRawValues) {
    auto facts = TypicalResponseFacts();
    facts.extraInfo = R"({"rotate":270})";
    const ResolveData record(facts);
    const FrameInput& frame = *record.frameInput;
    EXPECT_EQ(frame.rotation.Value(), 270);
    // The rotated members are present for 270 but hold the raw numbers; the swap of sides seen for
    // 90 does not happen here.
    EXPECT_EQ(frame.widthRotated.Value(), frame.widthRaw);
    EXPECT_EQ(frame.heightRotated.Value(), frame.heightRaw);
    EXPECT_EQ(frame.focalLengthRotated.Value(), frame.focalLengthRaw);
    EXPECT_EQ(frame.principalPointRotated.Value(), frame.principalPointRaw);
}

TEST_F(ResolveDataTest, ExtraInformationWithoutRotateGivesRotationZero) {
    auto facts = TypicalResponseFacts();
    facts.extraInfo = R"({"other":"x"})";
    const ResolveData record(facts);
    // An object without the member gives 0, whereas empty extra information gives no rotation.
    EXPECT_EQ(record.frameInput->rotation, Tessel::Optional<std::int32_t>::CreateSome(0));
    EXPECT_EQ(record.frameInput->widthRotated, Tessel::Optional<std::int32_t>::CreateSome(640));
}

// The answer is kept: its extra information stays as it came, unparsed, and the record reads back.
TEST_F(ResolveDataTest, ExtraInformationThatIsNotAnObjectIsKeptUnparsed) {
    for (const char* text : {"[1,2]", "[]", "{", "not json", "{\"rotate\":\"ninety\"}"}) {
        auto facts = TypicalResponseFacts();
        facts.extraInfo = text;
        const ResolveData record(facts);
        ASSERT_TRUE(record.response) << text;
        EXPECT_EQ(record.response->extraInfo, text);
        ASSERT_TRUE(record.frameInput) << text;
        EXPECT_TRUE(record.frameInput->rotation.OnNone()) << text;
        const ResolveData back = FromRecordJson<ResolveData>(ToRecordJson(record));
        EXPECT_EQ(back.response->extraInfo, text);
    }
}

TEST_F(ResolveDataTest, NoBlockNoSpatialInformationNoErrorText) {
    auto facts = TypicalResponseFacts();
    facts.instances.clear();
    facts.hasSpatialInformation = false;
    facts.errorMessage = Tessel::Optional<std::string>::CreateNone();
    facts.status = AR::VelaTrackerLocalizationStatus::NotFound;
    const ResolveData record(facts);
    const std::string json = ToRecordJson(record);
    // Absence takes three forms in the JSON: an empty list is written as [], an optional value is
    // left out, and a whole section such as device or request is written as null. A reader has to
    // cope with each.
    EXPECT_NE(json.find(R"("instances":[])"), std::string::npos);
    EXPECT_EQ(json.find("vioStatus"), std::string::npos);
    EXPECT_EQ(json.find("errorMessage"), std::string::npos);
    EXPECT_NE(json.find(R"("device":null)"), std::string::npos);
    EXPECT_NE(json.find(R"("request":null)"), std::string::npos);
    const std::string text = record.ToString(VELA_LOCALIZATION_DOMAIN);
    // The text form, in contrast, keeps the line and prints a dash.
    EXPECT_NE(text.find("\tVIO Status: -\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\tBlock: -\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Request: \n\t-\n"), std::string::npos) << text;
}

TEST_F(ResolveDataTest, TextFormOfATypicalRecord) {
    auto facts = TypicalResponseFacts();
    BlockInstance second;
    second.blockId = "b-002";
    second.name = "Lobby";
    facts.instances.push_back(second);
    ResolveData record(facts);
    // In the text the scheme and the given domain are dropped and the rest of the host is put in
    // angle brackets, so this address prints as <clsv2-api>/v2/loc.
    record.request = RequestInfo{{"https://clsv2-api." VELA_LOCALIZATION_DOMAIN "/v2/loc", "app-1"}};
    // Blocks are joined by a tab, not a line break, so the second block's name stands on the same
    // line as the first block's id.
    EXPECT_EQ(record.ToString(VELA_LOCALIZATION_DOMAIN), FormatClockTime(record.Time()) +
                                                             "\nFrameInput: \n"
                                                             "\tVIO Status: Tracking\n"
                                                             "\tRotation: 90\n"
                                                             "Request: \n"
                                                             "\tCLS: <clsv2-api>/v2/loc\n"
                                                             "Response: \n"
                                                             "\tStatus: Found\n"
                                                             "\tServer Response (s): 0.500\n"
                                                             "\tServer Calculation (s): 0.125\n"
                                                             "\tBlock: \n"
                                                             "\t\tName: Hall\n"
                                                             "\t\tID: b-001\tName: Lobby\n"
                                                             "\t\tID: b-002\n");
}

TEST_F(ResolveDataTest, RequestKeepsNoSecretOfTheServiceConfiguration) {
    // A local type can be passed because FromServiceConfig accepts any type with suitable members,
    // so the member names here must match the ones it reads.
    struct ServiceConfig {
        std::string ServerAddress = "https://cls-api." VELA_LOCALIZATION_DOMAIN;
        std::string APIKey = "key-4711";
        std::string APISecret = "secret-0815";
        std::string AppID = "app-9";
    };
    const RequestInfo request = RequestInfo::FromServiceConfig(ServiceConfig{});
    const std::string json = ToRecordJson(request);
    // The comparison covers the complete text, so neither the key nor the secret can be present
    // under any member name.
    EXPECT_EQ(json, R"({"cls":{"ServerAddress":"https://cls-api.)" VELA_LOCALIZATION_DOMAIN R"(","AppID":"app-9"}})");
    // Without a path after the domain, just the bracketed host part is left.
    EXPECT_EQ(request.ToString(VELA_LOCALIZATION_DOMAIN), "CLS: <cls-api>");
}

TEST_F(ResolveDataTest, ResponseTextWithoutTimings) {
    LocalizationResponse response;
    response.status = AR::VelaTrackerLocalizationStatus::RequestTimeout;
    // This form has no line break at its end, while the text of a whole record does end with one.
    EXPECT_EQ(response.ToString(),
              "Status: RequestTimeout\nServer Response (s): -\nServer Calculation (s): -\nBlock: -");
}

TEST_F(ResolveDataTest, BlockNamesAreEscaped) {
    auto facts = TypicalResponseFacts();
    // The three bytes are the UTF-8 form of U+4E2D. The space after them also ends the last hex
    // escape, which would otherwise take in any hex digits that follow.
    facts.instances[0].name = "\xE4\xB8\xAD \"A\\B\"";
    const std::string json = ToRecordJson(ResolveData(facts));
    EXPECT_NE(json.find(R"("name":"\u4e2d \"A\\B\"")"), std::string::npos) << json;
}

TEST_F(ResolveDataTest, ReadBackGivesTheSameFieldsButNoTimeOrName) {
    ResolveData record(TypicalResponseFacts());
    // Device and request are filled in so that the comparison after reading covers these sections
    // too.
    record.device = Device("ARCore");
    record.request = RequestInfo{{"https://example.org", "app"}};
    const ResolveData back = FromRecordJson<ResolveData>(ToRecordJson(record));
    // Equality leaves out Time and Name: the original has both, while the record read back has a
    // zero time and no name.
    EXPECT_EQ(back, record);
    EXPECT_EQ(ToRecordJson(back), ToRecordJson(record));
    EXPECT_EQ(back.Time(), ZeroLocalTime());
    EXPECT_FALSE(back.Name().has_value());
    // The timings text is made during construction from a response and is not rebuilt on reading,
    // even though the parsed timings are in the JSON.
    EXPECT_TRUE(back.ExtraInfoString().OnNone());
    EXPECT_TRUE(back.ToString(VELA_LOCALIZATION_DOMAIN).starts_with("00:00:00.000\n"));
}

TEST_F(ResolveDataTest, RecordWithoutSectionsPrintsDashes) {
    const ResolveData back = FromRecordJson<ResolveData>(R"({"frameInput":{"timestamp":2}})");
    // A section that is present prints its lines with a dash for each missing value, while a
    // section that is absent prints one dash.
    EXPECT_EQ(back.ToString(VELA_LOCALIZATION_DOMAIN),
              "00:00:00.000\nFrameInput: \n\tVIO Status: -\n\tRotation: -\nRequest: \n\t-\nResponse: \n\t-\n");
    EXPECT_FALSE(back.application.has_value());
}

TEST_F(ResolveDataTest, SaveWritesTheJsonBesideThePictureName) {
    ResolveData record(TypicalResponseFacts());
    // Neither of the two levels exists yet, so Save has to create them both.
    const auto target = folder / "results" / "nested";
    const std::filesystem::path written = record.Save(target);
    // Name already ends in .png, which gives the double ending .png.json that the player looks
    // for.
    EXPECT_EQ(written, target / (*record.Name() + ".json"));
    EXPECT_TRUE(written.string().ends_with(".png.json"));
    EXPECT_EQ(ReadWholeFile(written), ToRecordJson(record));
    // A single entry also shows that the atomic write left no temporary file behind.
    EXPECT_EQ(Testing::FolderEntries(target), std::vector<std::string>{written.filename().string()});
}

TEST_F(ResolveDataTest, TwoRecordsOfTheSameMillisecondKeepBothFiles) {
    ResolveData first(TypicalResponseFacts());
    ResolveData second = first;  // same construction time, hence the same Name
    // A different status lets the two files be told apart after they are read back.
    second.response->status = AR::VelaTrackerLocalizationStatus::NotFound;
    const auto firstPath = first.Save(folder.path());
    // The picture of the first record lands before the second is saved.
    Testing::WriteWholeFile(folder / *first.Name(), "png");
    const auto secondPath = second.Save(folder.path());

    EXPECT_NE(firstPath, secondPath);
    // Saving may change the name of a record, so the name for its picture must be read after Save.
    EXPECT_NE(*first.Name(), *second.Name());
    // The last four characters are ".png", and the suffix goes before them: "x.png" becomes
    // "x_1.png". Picture and JSON therefore keep matching names.
    EXPECT_EQ(*second.Name(), first.Name()->substr(0, first.Name()->size() - 4) + "_1.png");
    EXPECT_TRUE(secondPath.string().ends_with(".png.json"));
    EXPECT_EQ(secondPath, folder / (*second.Name() + ".json"));
    EXPECT_EQ(FromRecordJson<ResolveData>(ReadWholeFile(firstPath)).response->status,
              AR::VelaTrackerLocalizationStatus::Found);
    EXPECT_EQ(FromRecordJson<ResolveData>(ReadWholeFile(secondPath)).response->status,
              AR::VelaTrackerLocalizationStatus::NotFound);

    ResolveData third = first;  // a copy is a record of its own: it does not replace the first one's file
    third.Save(folder.path());
    // Three record files and one picture.
    EXPECT_EQ(Testing::FolderEntries(folder.path()).size(), 4u);
}

// Runs of localize writing into one results folder at once: every record of every process keeps its
// own file, though all have the same millisecond in their name.
TEST_F(ResolveDataTest, RecordsOfProcessesSavingIntoOneFolderAtOnceAreAllKept) {
    constexpr int processes = 4;
    constexpr int records = 40;
    const ResolveData original(TypicalResponseFacts());
    std::vector<pid_t> children;
    for (int p = 0; p < processes; ++p) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int status = 0;
            try {
                for (int i = 0; i < records; ++i) {
                    ResolveData copy = original;  // same Name: a record of its own
                    copy.device = Device("process " + std::to_string(p) + " record " + std::to_string(i));
                    copy.Save(folder.path());
                }
            } catch (...) {
                status = 2;
            }
            ::_exit(status);
        }
        children.push_back(child);
    }
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::set<std::string> devices;
    for (const std::string& name : Testing::FolderEntries(folder.path())) {
        ASSERT_TRUE(name.ends_with(".png.json")) << name;
        const ResolveData back = FromRecordJson<ResolveData>(ReadWholeFile(folder / name));
        ASSERT_TRUE(back.device);
        devices.insert(back.device->vioDevice);
    }
    EXPECT_EQ(devices.size(), static_cast<std::size_t>(processes * records));
}

TEST_F(ResolveDataTest, SavingTheSameRecordAgainReplacesItsOwnFile) {
    ResolveData record(TypicalResponseFacts());
    const auto firstPath = record.Save(folder.path());
    // The record changes between the saves, so the test can see that the new content reached the
    // file.
    record.device = Device("ARCore");
    const auto secondPath = record.Save(folder.path());
    // A record remembers the file it wrote and reuses it; without that, its own earlier file would
    // count as a clash and get a suffix.
    EXPECT_EQ(firstPath, secondPath);
    EXPECT_EQ(Testing::FolderEntries(folder.path()).size(), 1u);
    EXPECT_NE(ReadWholeFile(secondPath).find("\"vioDevice\":\"ARCore\""), std::string::npos);
}

TEST_F(ResolveDataTest, SaveOfARecordReadFromAFileIsRefused) {
    // A record read from JSON has no name, and so there is no file name to save it under.
    ResolveData back = FromRecordJson<ResolveData>("{}");
    EXPECT_THROW(back.Save(folder.path()), std::logic_error);
}

TEST_F(ResolveDataTest, SaveIntoAFileInsteadOfAFolderReportsTheError) {
    // A plain file stands where the folder should be, so the folder cannot be created.
    Testing::WriteWholeFile(folder / "blocker", "x");
    ResolveData record(TypicalResponseFacts());
    EXPECT_ANY_THROW(record.Save(folder / "blocker"));
    // The failed save must leave what was there untouched.
    EXPECT_EQ(ReadWholeFile(folder / "blocker"), "x");
}

TEST_F(ResolveDataTest, ConcurrentSavesOfOneMillisecondNeverShareAFile) {
    const ResolveData original(TypicalResponseFacts());
    // Eight copies share one name and none has been saved. The vector has its full size before any
    // thread starts, so the references that the threads hold stay valid.
    std::vector<ResolveData> records(8, original);
    std::vector<std::thread> threads;
    // Each thread saves its own record, so they compete just for a free file name. Checking that a
    // name is free and writing afterwards would not do, as two threads could both find it free. An
    // exception leaving a thread would end the whole test program.
    for (auto& record : records) threads.emplace_back([&] { record.Save(folder.path()); });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(Testing::FolderEntries(folder.path()).size(), records.size());
}

}  // namespace
}  // namespace Tessel::Vela::Validation::Data
