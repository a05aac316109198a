#include "CloudTestSupport.h"

#include "world/AtomicFile.h"
#include "world/World.h"

namespace Tessel::Vela::LocalCloud::Testing {
namespace {

// Creates need a version member, as the refused cases show. Tests compare downloads with this text
// byte for byte, so the server has to keep a document as it was sent and not format it anew.
const std::string SmallDocument = R"({"version":"0.4","annotations":[]})";

class AnnotationTest : public InProcessCloud {
protected:
    Json ListPage(int pageNum, long long pageSize, const char* app = LobbyApp) {
        Entries entries = {{"apiKey", DemoApiKey},
                           {"appId", app},
                           {"pageNum", std::to_string(pageNum)},
                           {"pageSize", std::to_string(pageSize)}};
        // The conversion to std::string makes this compare text; two const char pointers would
        // compare addresses. Services other than the lobby go through the shared host.
        std::string host = app == std::string(LobbyApp) ? LobbyHost() : "https://cls-api.vela.example";
        auto result = client->Get(host + "/cls/arannotations?" + Query(Sign(entries)));
        // This check cannot be an ASSERT, which needs a function returning void. After a failure
        // the body is still parsed and returned.
        EXPECT_EQ(result.Status, 200) << result.Body;
        return result.JsonBody();
    }

    std::string SetUrl(const std::string& id, Entries extra = {}) {
        Entries entries = {{"apiKey", DemoApiKey}, {"appId", LobbyApp}};
        // Extra entries join before signing, so the signature covers them too. The id stands in
        // the path and is not among the signed entries.
        entries.insert(entries.end(), extra.begin(), extra.end());
        return LobbyHost() + "/cls/arannotation/" + id + "?" + Query(Sign(entries));
    }

    // The form of a create: signed text parts, the files, and the empty "---" part the client adds.
    std::vector<Part> CreateForm(const std::string& name, const std::string& tva,
                                 const std::string& secret = DemoSecret) {
        std::vector<Part> parts;
        // The signed parts come first and in a fixed order, which tests rely on when they change a
        // part by index: name is at 2 and the timestamp and signature follow it, which puts
        // tvaFile at 5.
        for (auto& [key, value] : Sign({{"apiKey", DemoApiKey}, {"appId", LobbyApp}, {"name", name}}, secret))
            parts.push_back({key, value, false});
        parts.push_back({"tvaFile", tva, true});
        parts.push_back({"---", "", true});
        return parts;
    }

    static std::vector<Part> UpdateForm(std::vector<Part> files) {
        std::vector<Part> parts;
        // Signing an empty list leaves only the timestamp at index 0 and the signature at 1. The
        // form is signed apart from the query, so neither signature can stand in for the other.
        for (auto& [key, value] : Sign({})) parts.push_back({key, value, false});
        for (auto& file : files) parts.push_back(std::move(file));
        parts.push_back({"---", "", true});
        return parts;
    }

    HttpResult Download(const std::string& url) { return client->Get(url); }
};

TEST_F(AnnotationTest, PagesSplitTheSetsOfAService) {
    struct Case {
        int PageNum;
        long long PageSize;
        size_t Items;
        int Pages;
    };
    // With twelve sets and a page size of 5 there are three pages, the last holding 12 - 10 = 2
    // sets. Page 4 lies past the end and is an empty list, not an error. The largest 32-bit size
    // must fit all sets on one page without overflowing.
    const Case cases[] = {{1, 5, 5, 3}, {3, 5, 2, 3}, {4, 5, 0, 3}, {1, 12, 12, 1}, {1, 2147483647LL, 12, 1}};
    for (const auto& c : cases) {
        auto body = ListPage(c.PageNum, c.PageSize);
        const auto& result = body["result"];
        EXPECT_EQ(result["arannotations"].size(), c.Items) << c.PageNum << "/" << c.PageSize;
        EXPECT_EQ(result["page"]["pageNum"], c.PageNum);
        EXPECT_EQ(result["page"]["pageSize"], c.PageSize);
        EXPECT_EQ(result["page"]["total"], 12);
        EXPECT_EQ(result["page"]["pages"], c.Pages);
    }
    auto first = ListPage(1, 5)["result"]["arannotations"][0];
    EXPECT_EQ(first["name"], "Lobby main");
    EXPECT_EQ(first["tvaUrl"],
              "https://download.vela.example/arannotations/" + first["arannotationId"].get<std::string>() + "/tva");
    EXPECT_NE(first["metaUrl"], "");
    auto page3 = ListPage(3, 5)["result"]["arannotations"];
    // Index 1 on page 3 is the set at position 2 * 5 + 1 = 11 counted from zero, the twelfth and
    // last.
    EXPECT_EQ(page3[1]["name"], "Lobby draft 12");
}

TEST_F(AnnotationTest, BadPageParametersAreRefused) {
    // 2147483648 is one more than the largest signed 32-bit number and must be refused, not
    // wrapped to a negative one. The requests are signed correctly, so the answer is 400 and not
    // 401.
    for (const char* bad : {"0", "-1", "x", "2147483648", ""}) {
        Entries entries = {{"apiKey", DemoApiKey}, {"appId", LobbyApp}, {"pageNum", bad}, {"pageSize", "10"}};
        auto result = client->Get(LobbyHost() + "/cls/arannotations?" + Query(Sign(entries)));
        EXPECT_EQ(result.Status, 400) << bad;
        EXPECT_EQ(result.JsonBody()["statusCode"], 400) << bad;
    }
}

TEST_F(AnnotationTest, DocumentOfEachSampleSetDownloadsAndNamesItsVersion) {
    std::set<std::string> versions;
    auto page = ListPage(1, 12);
    for (const auto& item : page["result"]["arannotations"]) {
        auto document = Download(item["tvaUrl"]);
        // Fatal, so that the body of a failed download is never parsed for a version.
        ASSERT_EQ(document.Status, 200) << item["tvaUrl"];
        versions.insert(document.JsonBody()["version"].get<std::string>());
    }
    EXPECT_EQ(versions, (std::set<std::string>{"0.3", "0.4", "0.5"}));
}

TEST_F(AnnotationTest, GetAnswersOneSetAndUnknownIdsAreNotFound) {
    auto id = ListPage(1, 1)["result"]["arannotations"][0]["arannotationId"].get<std::string>();
    auto found = client->Get(SetUrl(id));
    ASSERT_EQ(found.Status, 200);
    EXPECT_EQ(found.JsonBody()["result"]["arannotationId"], id);
    for (const char* unknown : {"---", "no-such-set"}) {
        auto missing = client->Get(SetUrl(unknown));
        EXPECT_EQ(missing.Status, 404) << unknown;
        EXPECT_EQ(missing.JsonBody()["statusCode"], 404);
    }
    // A set of another service is not found through this one.
    auto legacyId = ListPage(1, 10, LegacyApp)["result"]["arannotations"][0]["arannotationId"].get<std::string>();
    EXPECT_EQ(client->Get(SetUrl(legacyId)).Status, 404);
}

TEST_F(AnnotationTest, CreateAddsASetWhoseDocumentDownloads) {
    auto created = client->SendMultipart("POST", LobbyHost() + "/cls/arannotation", CreateForm("新的", SmallDocument));
    ASSERT_EQ(created.Status, 200) << created.Body;
    auto result = created.JsonBody()["result"];
    EXPECT_EQ(result["name"], "新的");
    EXPECT_EQ(result["metaUrl"], "");
    EXPECT_EQ(Download(result["tvaUrl"]).Body, SmallDocument);
    auto page = ListPage(1, 100)["result"];
    EXPECT_EQ(page["page"]["total"], 13);
    // With 100 sets to a page all thirteen fit on one, and index 12 shows that a new set goes to
    // the end of the list.
    EXPECT_EQ(page["arannotations"][12]["arannotationId"], result["arannotationId"]);
}

TEST_F(AnnotationTest, ANameThatIsNotUtf8DoesNotBreakListsOrTheLog) {
    auto created =
        client->SendMultipart("POST", LobbyHost() + "/cls/arannotation", CreateForm("bad \xff name", SmallDocument));
    ASSERT_EQ(created.Status, 200) << created.Body;
    auto page = ListPage(1, 100);
    EXPECT_EQ(page["result"]["page"]["total"], 13);
    auto log = AdminCall("GET", "/__admin/requests");
    EXPECT_EQ(log.Status, 200);
    EXPECT_TRUE(Json::parse(log.Body, nullptr, false).is_object());
}

TEST_F(AnnotationTest, RefusedCreatesStoreNothing) {
    struct Case {
        std::string Name;
        std::vector<Part> Form;
        long Status;
    };
    auto noFile = CreateForm("x", SmallDocument);
    // Five signed parts take the indexes 0 to 4, so 5 is the document and 6 the empty "---" part.
    // A further signed entry in CreateForm would shift these indexes.
    noFile.erase(noFile.begin() + 5);  // drop tvaFile
    auto textTva = CreateForm("x", SmallDocument);
    textTva[5].IsFile = false;  // a text part is not a file, and unsigned text breaks the signature
    auto tampered = CreateForm("x", SmallDocument);
    tampered[2].Content = "renamed after signing";
    // A broken signature gives 401; a well signed form with a missing or unusable document gives
    // 400.
    const Case cases[] = {
        {"not an annotation document", CreateForm("x", "<html>"), 400},
        {"document without version", CreateForm("x", R"({"annotations":[]})"), 400},
        {"no tvaFile", noFile, 400},
        {"tvaFile as text", textTva, 401},
        {"wrong secret", CreateForm("x", SmallDocument, "bad"), 401},
        {"tampered field", tampered, 401},
    };
    for (const auto& c : cases) {
        auto result = client->SendMultipart("POST", LobbyHost() + "/cls/arannotation", c.Form);
        EXPECT_EQ(result.Status, c.Status) << c.Name << ": " << result.Body;
    }
    auto urlEncoded = client->PostUrlEncoded(LobbyHost() + "/cls/arannotation", Query(Sign({{"apiKey", DemoApiKey}})));
    EXPECT_EQ(urlEncoded.Status, 400);
    // The total is read after all the refusals, so a single one that stored its set would show
    // here.
    EXPECT_EQ(ListPage(1, 100)["result"]["page"]["total"], 12);
}

TEST_F(AnnotationTest, RenameReplaceAndCompanionFileChanges) {
    auto id = ListPage(1, 1)["result"]["arannotations"][0]["arannotationId"].get<std::string>();
    // The addresses in this first answer are used throughout the test, so it also checks that they
    // keep working after a rename and a replacement.
    auto original = client->Get(SetUrl(id)).JsonBody()["result"];
    ASSERT_NE(original["metaUrl"], "");

    // Rename only: name in the signed query, a form with only timestamp, signature and "---".
    auto renamed = client->SendMultipart("PUT", SetUrl(id, {{"name", "Lobby renamed"}}), UpdateForm({}));
    ASSERT_EQ(renamed.Status, 200) << renamed.Body;
    EXPECT_EQ(renamed.JsonBody()["result"]["name"], "Lobby renamed");
    EXPECT_NE(Download(original["metaUrl"]).Status, 404);

    // Replace the document; the companion file stays.
    auto replaced = client->SendMultipart("PUT", SetUrl(id, {{"name", "Lobby renamed"}}),
                                          UpdateForm({{"tvaFile", SmallDocument, true}}));
    ASSERT_EQ(replaced.Status, 200) << replaced.Body;
    EXPECT_EQ(Download(original["tvaUrl"]).Body, SmallDocument);
    EXPECT_EQ(Download(original["metaUrl"]).Status, 200);

    // An empty companion file with removeMetaFile drops it.
    auto removed = client->SendMultipart("PUT", SetUrl(id, {{"name", "Lobby renamed"}, {"removeMetaFile", "true"}}),
                                         UpdateForm({{"tvaFile", SmallDocument, true}, {"metaFile", "", true}}));
    ASSERT_EQ(removed.Status, 200) << removed.Body;
    EXPECT_EQ(removed.JsonBody()["result"]["metaUrl"], "");
    EXPECT_EQ(Download(original["metaUrl"]).Status, 404);
}

TEST_F(AnnotationTest, UpdateNeedsBothSignaturesAndAKnownSet) {
    auto id = ListPage(1, 1)["result"]["arannotations"][0]["arannotationId"].get<std::string>();
    auto badForm = UpdateForm({});
    // Only the form's signature is spoiled; the query stays well signed. A server that checked the
    // query alone would accept this update.
    badForm[1].Content = std::string(64, '0');
    EXPECT_EQ(client->SendMultipart("PUT", SetUrl(id, {{"name", "x"}}), badForm).Status, 401);
    EXPECT_EQ(client->SendMultipart("PUT", SetUrl("-", {{"name", "x"}}), UpdateForm({})).Status, 404);
    // The reverse case: the form is signed, but the query has neither timestamp nor signature.
    std::string unsignedQuery =
        LobbyHost() + "/cls/arannotation/" + id + "?apiKey=" + DemoApiKey + "&appId=" + LobbyApp;
    EXPECT_EQ(client->SendMultipart("PUT", unsignedQuery, UpdateForm({})).Status, 401);
    // None of the refused updates may have stored the name "x".
    EXPECT_EQ(client->Get(SetUrl(id)).JsonBody()["result"]["name"], "Lobby main");
}

TEST_F(AnnotationTest, DeleteRemovesTheSet) {
    auto id = ListPage(1, 1)["result"]["arannotations"][0]["arannotationId"].get<std::string>();
    auto deleted = client->Delete(SetUrl(id));
    ASSERT_EQ(deleted.Status, 200) << deleted.Body;
    EXPECT_EQ(deleted.JsonBody()["statusCode"], 0);
    EXPECT_EQ(client->Get(SetUrl(id)).Status, 404);
    // Deleting again is not a silent success: the set is gone, so the answer is 404.
    EXPECT_EQ(client->Delete(SetUrl(id)).Status, 404);
    EXPECT_EQ(client->Delete(SetUrl("---")).Status, 404);
    // Twelve less one. The two refused deletes took nothing further away.
    EXPECT_EQ(ListPage(1, 100)["result"]["page"]["total"], 11);
}

TEST_F(AnnotationTest, ChangesStayInMemoryUnlessWriteBackIsOn) {
    WorldCopy world;
    auto before = ReadWholeFile(world.Folder() / "annotations.json");
    ServerOptions options;
    options.WorldFolder = world.Folder();
    StartServer(options);
    ASSERT_EQ(
        client->SendMultipart("POST", LobbyHost() + "/cls/arannotation", CreateForm("kept", SmallDocument)).Status,
        200);
    // The create succeeded, yet the file has the same bytes as before: without WriteBack the
    // change lives only in the server's memory.
    EXPECT_EQ(ReadWholeFile(world.Folder() / "annotations.json"), before);

    options.WriteBack = true;
    // The second server starts from the same unchanged folder, so it begins again with the twelve
    // seeded lobby sets and without "kept".
    StartServer(options);
    auto created =
        client->SendMultipart("POST", LobbyHost() + "/cls/arannotation", CreateForm("written", SmallDocument));
    ASSERT_EQ(created.Status, 200);
    auto id = created.JsonBody()["result"]["arannotationId"].get<std::string>();
    auto first = ListPage(1, 1)["result"]["arannotations"][0]["arannotationId"].get<std::string>();
    ASSERT_EQ(client->Delete(SetUrl(first)).Status, 200);

    // The folder now loads as a world with the change, and no temporary file is left behind.
    auto reloaded = World::Load(world.Folder());
    size_t lobbySets = 0;
    bool foundNew = false, foundDeleted = false;
    // The loaded world holds the sets of all services, so only those of LobbyApp are counted. The
    // checks on the new set run only if its id turns up, which is why foundNew is tested
    // afterwards.
    for (const auto& seed : reloaded.Annotations) {
        if (seed.AppId == LobbyApp) ++lobbySets;
        if (seed.Id == id) {
            foundNew = true;
            EXPECT_EQ(seed.Name, "written");
            EXPECT_EQ(seed.Document, SmallDocument);
        }
        foundDeleted = foundDeleted || seed.Id == first;
    }
    EXPECT_TRUE(foundNew);
    EXPECT_FALSE(foundDeleted);
    EXPECT_EQ(lobbySets, 12u);  // 12 seeded, the "kept" one was not written, one created, one deleted
    // The search goes into subfolders as well, since a leftover temporary file could lie beside a
    // document and not only at the top.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(world.Folder()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
}

}  // namespace
}  // namespace Tessel::Vela::LocalCloud::Testing
