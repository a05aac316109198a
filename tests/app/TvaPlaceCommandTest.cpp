// End-to-end: `vela-toolbox tva place` loads a document with the real loaders and prints the result.
#include "support/CommandRun.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace Tessel::Vela::Validation {
namespace {

// Runs tva place on a document in a temporary file and checks the JSON it prints. The file is
// removed when its PlacedDocument goes out of scope, so that object has to outlive the command
// run. One shared document serves a complete load, a load that stops for want of a root location,
// and a malformed option. Status 1 stands for a failed load and 2 for a bad option value.
class PlacedDocument {
public:
    explicit PlacedDocument(const std::string& text) {
        std::random_device random;
        path = std::filesystem::temp_directory_path() / ("vela-place-" + std::to_string(random()) + ".json");
        std::ofstream(path) << text;
    }
    ~PlacedDocument() { std::filesystem::remove(path); }
    std::filesystem::path path;
};

// Two nodes with different parents, one the world and one the block, and two relationships. The
// second relationship names member 44444444-..., which no annotation defines, so it cannot become
// a route.
const char* WorldDocument = R"({"version":"0.5","generatedBy":"t","blocks":[
  {"id":"aaaaaaaa-0000-0000-0000-000000000001","timestamp":"b","transform":{"position":{"x":1,"y":0,"z":2},
   "rotation":{"x":0,"y":0,"z":0,"w":1},"scale":{"x":1,"y":1,"z":1}}}],
 "annotations":[
  {"type":"node","geometry":"point","parent":{"type":"world","location":{"latitude":31.2314,"longitude":121.4737,"altitude":6}},
   "transform":{"position":{"x":0,"y":0,"z":0}},"id":"11111111-0000-0000-0000-000000000001","timestamp":"n",
   "properties":{"name":"Far"}},
  {"type":"node","geometry":"cube","parent":{"type":"block","id":"aaaaaaaa-0000-0000-0000-000000000001","timestamp":"b"},
   "transform":{"position":{"x":0,"y":1,"z":1}},"id":"22222222-0000-0000-0000-000000000002","timestamp":"n",
   "featureType":"box"},
  {"type":"relationship","members":["11111111-0000-0000-0000-000000000001","22222222-0000-0000-0000-000000000002"],
   "id":"33333333-0000-0000-0000-000000000003","timestamp":"r","properties":{"category":"route","isDirected":false}},
  {"type":"relationship","members":["11111111-0000-0000-0000-000000000001","44444444-0000-0000-0000-000000000004"],
   "id":"55555555-0000-0000-0000-000000000005","timestamp":"r","properties":{"category":"route"}}]})";

TEST(LoaderPlaceCommand, PrintsNodesRoutesAndTheLoadLog) {
    PlacedDocument document(WorldDocument);
    // The root shares Far's longitude, so Far is offset only in latitude (31.2314 - 31.2304 =
    // 0.001 degree) and altitude (6 - 4 = 2 m).
    const auto outcome =
        Testing::RunToolboxCommand({"tva", "place", document.path.string(), "--root-location", "31.2304,121.4737,4"});
    // Stops here on failure, since parsing the output of a failed run could throw and hide the
    // message in err.
    ASSERT_EQ(outcome.exitStatus, 0) << outcome.err;
    const auto json = nlohmann::json::parse(outcome.out);

    // The size is asserted first because indexing a const JSON array past its end is undefined.
    ASSERT_EQ(json["nodes"].size(), 2u);
    const auto& far = json["nodes"][1];  // hierarchy order: the block's children come before the root's own
    EXPECT_EQ(far["id"], "11111111-0000-0000-0000-000000000001");
    EXPECT_EQ(far["name"], "Far");
    EXPECT_EQ(far["geometry"], "Point");
    EXPECT_TRUE(far["featureType"].is_null());
    // One degree is about 111319.5 m on a sphere of radius 6378137 m, so 0.001 degree gives
    // 111.3195 m, and north lies along x.
    EXPECT_NEAR(far["position"][0].get<double>(), 111.3195, 1e-3);  // 0.001 degree north, 2 m up
    // The height is the plain altitude difference. A flat tangent plane would put the node about 1
    // mm lower at this distance, which the 1e-5 tolerance would reject.
    EXPECT_NEAR(far["position"][1].get<double>(), 2.0, 1e-5);
    const auto& box = json["nodes"][0];
    EXPECT_EQ(box["featureType"], "box");
    // Exact equality works because these small whole numbers have exact floating-point forms. The
    // document's z values 2 and 1 change sign on loading, which gives -3.
    EXPECT_EQ(box["position"], nlohmann::json::array({1.0, 1.0, -3.0}));  // block (1,0,-2) + node (0,1,-1)
    EXPECT_EQ(box["scale"], nlohmann::json::array({1.0, 1.0, 1.0}));

    ASSERT_EQ(json["routes"].size(), 1u);
    EXPECT_EQ(json["routes"][0]["id"], "33333333-0000-0000-0000-000000000003");
    EXPECT_EQ(json["routes"][0]["node1"], "11111111-0000-0000-0000-000000000001");
    EXPECT_EQ(json["routes"][0]["node2"], "22222222-0000-0000-0000-000000000002");
    EXPECT_EQ(json["routes"][0]["directed"], false);
    // The unresolved relationship is the single log entry, and it is a warning: the exit status
    // stays 0.
    ASSERT_EQ(json["log"].size(), 1u);
    EXPECT_EQ(json["log"][0]["level"], "Warning");
    EXPECT_EQ(json["log"][0]["text"], "lost route 55555555-0000-0000-0000-000000000005");
}

TEST(LoaderPlaceCommand, StoppedLoadPrintsWhatWasPlacedAndFails) {
    // Without --root-location the world-parented node cannot be placed: the load stops there.
    PlacedDocument document(WorldDocument);
    const auto outcome = Testing::RunToolboxCommand({"tva", "place", document.path.string()});
    EXPECT_EQ(outcome.exitStatus, 1);
    EXPECT_NE(outcome.err.find("block root has no location"), std::string::npos) << outcome.err;
    // Standard output must be complete JSON even though the run failed.
    const auto json = nlohmann::json::parse(outcome.out);
    // The box is missing too, although its block was placed: it follows Far in the document, and
    // the load stopped at Far.
    EXPECT_TRUE(json["nodes"].empty());
    EXPECT_EQ(json["blocks"].size(), 1u);
    EXPECT_TRUE(json.contains("error"));
}

TEST(LoaderPlaceCommand, RefusesBadInput) {
    PlacedDocument notJson("{not json");
    EXPECT_EQ(Testing::RunToolboxCommand({"tva", "place", notJson.path.string()}).exitStatus, 1);
    PlacedDocument document(WorldDocument);
    // The document is the valid one, so the status comes from the root location alone, which has
    // two numbers where three are needed.
    EXPECT_EQ(
        Testing::RunToolboxCommand({"tva", "place", document.path.string(), "--root-location", "31,121"}).exitStatus,
        2);
    EXPECT_EQ(Testing::RunToolboxCommand({"tva", "place", "/nonexistent/document.json"}).exitStatus, 1);
}

}  // namespace
}  // namespace Tessel::Vela::Validation
