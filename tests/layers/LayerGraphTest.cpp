// The layer rules hold for the whole tree, and each kind of violation is caught with its fix.
#include "layers/LayerGraph.h"

#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace Tessel::Testing {
namespace {

namespace fs = std::filesystem;

// Each message gets a line break and an indent in front, so the text can follow an assertion
// message directly, and an empty list adds nothing.
std::string Listed(const std::vector<std::string>& problems) {
    std::string text;
    for (const std::string& problem : problems) text += "\n  " + problem;
    return text;
}

TEST(LayerGraph, TheTreeKeepsItsLayers) {
    const LayerGraph graph = ReadLayerGraph(VELA_LAYER_GRAPH);
    // The graph really was read: the check below would pass on an empty one.
    ASSERT_FALSE(graph.layers.empty());
    EXPECT_EQ(graph.layers.front(), "base");
    EXPECT_EQ(graph.layers.back(), "app");
    EXPECT_FALSE(graph.links.at("app").empty());

    const std::vector<std::string> problems = CheckLayers(VELA_SOURCE_DIR, graph);
    EXPECT_TRUE(problems.empty()) << "The layer rules are broken (src/README.md describes them):" << Listed(problems);
}

// A small tree of three layers: engine <- ar <- shell, with a peer and a test suite.
class LayerFixture : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so a test may change graph or add files
    // without affecting the next one. The tree has to stay free of violations, since the tests
    // below count messages exactly.
    LayerFixture() {
        graph.layers = {"engine", "ar", "shell"};
        // These links match the includes written below: shell includes a header of ar and one of
        // engine, and ar includes one of engine. Change an include and its link together, or
        // ACleanTreePasses fails.
        graph.links = {{"engine", {}}, {"ar", {"engine"}}, {"shell", {"engine", "ar"}}};
        // A system header and a name relative to the file's own folder both have to pass without a
        // message.
        Write("src/engine/Log.h", "#pragma once\n#include <string>\n#include \"detail/Context.h\"\n");
        Write("src/engine/detail/Context.h", "#pragma once\n");
        Write("src/ar/Session.h", "#pragma once\n#include \"engine/Log.h\"\n");
        // The spaces around # are legal for the preprocessor. This is shell's only include of
        // engine, so a checker that missed it would report the engine link as unused.
        Write("src/shell/Menu.cpp", "#include \"ar/Session.h\"\n  #  include \"engine/Log.h\"\n");
        // The suite named after engine may reach engine's private header; the same include from
        // tests/ar is one of the violations below.
        Write("tests/engine/ContextTest.cpp", "#include \"engine/detail/Context.h\"\n");
        Write("localcloud/src/Routes.cpp", "#include \"Routes.h\"\n#include <string>\n");
    }

    // The unnamed stream closes at the end of its statement, so the text is on disk before Check()
    // reads the tree. Writing to an existing path replaces its content.
    void Write(const std::string& relative, const std::string& text) {
        const fs::path path = folder.path() / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }

    std::vector<std::string> Check() const { return CheckLayers(folder.path(), graph); }

    Tessel::Testing::TemporaryFolder folder;
    LayerGraph graph;
};

TEST_F(LayerFixture, ACleanTreePasses) { EXPECT_TRUE(Check().empty()) << Listed(Check()); }

TEST_F(LayerFixture, EachViolationNamesTheFileAndTheFix) {
    const struct {
        const char* label;
        const char* file;
        const char* text;
        std::vector<std::string> expected;  // parts of the one message
    } cases[] = {
        {"higher layer",
         "src/engine/Bad.cpp",
         "#include \"ar/Session.h\"\n",
         {"src/engine/Bad.cpp:1: includes \"ar/Session.h\", but ar is a higher layer than engine",
          "lowest first: engine, ar, shell", "Fix: move what engine needs down"}},
        {"private header",
         "src/shell/Bad.cpp",
         "// why\n#include \"engine/detail/Context.h\"\n",
         {"src/shell/Bad.cpp:2: includes \"engine/detail/Context.h\", a private header of engine",
          "Fix: use engine's public headers"}},
        {"relative path",
         "src/shell/Bad.h",
         "#include \"../ar/Session.h\"\n",
         {"src/shell/Bad.h:1: includes \"../ar/Session.h\" by a relative path", "Fix: name the header from the src/"}},
        {"test of another layer's inside",
         "tests/ar/BadTest.cpp",
         "#include <engine/detail/Context.h>\n",
         {"tests/ar/BadTest.cpp:1: includes \"engine/detail/Context.h\", a private header of engine",
          "or move the test into tests/engine"}},
        {"client code in the peer",
         "localcloud/src/Bad.cpp",
         "#include \"engine/Log.h\"\n",
         {"localcloud/src/Bad.cpp:1: includes \"engine/Log.h\", a header of the client", "localcloud/src"}},
    };
    for (const auto& c : cases) {
        Write(c.file, c.text);
        const std::vector<std::string> problems = Check();
        // The file goes before the assertions, so that the next case starts from the clean tree
        // again.
        fs::remove(folder.path() / c.file);
        // Exactly one message is allowed: engine including ar, for example, must not also be
        // reported as a missing CMake link.
        ASSERT_EQ(problems.size(), 1u) << c.label << Listed(problems);
        for (const std::string& part : c.expected) {
            EXPECT_NE(problems[0].find(part), std::string::npos) << c.label << ": " << problems[0];
        }
    }
}

TEST_F(LayerFixture, CMakeLinksMustBeExactlyTheIncludedLayers) {
    graph.links["shell"] = {"ar"};            // shell includes engine/Log.h without linking it
    graph.links["ar"] = {"engine", "shell"};  // ar links a layer it never includes (and a higher one)
    const std::vector<std::string> problems = Check();
    // One message for the missing link and one for the unused link. That vela_shell is also a
    // higher layer than ar adds no third.
    ASSERT_EQ(problems.size(), 2u) << Listed(problems);
    // Searching all messages keeps the test independent of the order in which they are reported.
    const auto has = [&](const std::string& text) {
        return std::any_of(problems.begin(), problems.end(),
                           [&](const std::string& problem) { return problem.find(text) != std::string::npos; });
    };
    EXPECT_TRUE(
        has("src/shell/Menu.cpp:2: includes a header of engine, but vela_shell does not link vela_engine. "
            "Fix: add vela_engine to the DEPS of vela_add_layer(shell ...) in CMakeLists.txt."))
        << Listed(problems);
    EXPECT_TRUE(
        has("vela_ar links vela_shell, but no source of src/ar includes a header of shell. Fix: remove "
            "vela_shell from the DEPS of vela_add_layer(ar ...)"))
        << Listed(problems);
}

TEST_F(LayerFixture, ThePeerLinksNoLayer) {
    graph.peerLinks = {"engine"};
    const std::vector<std::string> problems = Check();
    ASSERT_EQ(problems.size(), 1u) << Listed(problems);
    EXPECT_NE(problems[0].find("vela_localcloud_lib links vela_engine. Fix: remove it"), std::string::npos);
}

TEST_F(LayerFixture, TheGraphFileNamesLayersInOrderAndKeepsOnlyLayerLinks) {
    // vela_build_settings has the vela_ prefix but names no layer of this file, so it has to be
    // dropped along with the outside libraries.
    Write("graph.txt",
          "layer engine: PkgConfig::fmt;Threads::Threads\n"
          "layer ar: vela_engine;vela_build_settings;PkgConfig::zstd\n"
          "layer app: vela_ar;CLI11::CLI11\n"
          "peer localcloud: PkgConfig::httplib;vela_engine\n");
    const LayerGraph read = ReadLayerGraph(folder.path() / "graph.txt");
    EXPECT_EQ(read.layers, (std::vector<std::string>{"engine", "ar", "app"}));
    // A layer without layer links still has an entry, an empty set; without it at() would throw.
    EXPECT_EQ(read.links.at("engine"), std::set<std::string>{});
    EXPECT_EQ(read.links.at("ar"), std::set<std::string>{"engine"});
    EXPECT_EQ(read.links.at("app"), std::set<std::string>{"ar"});
    // Reading only records the peer's link to engine. Reporting it is left to CheckLayers, as
    // ThePeerLinksNoLayer shows.
    EXPECT_EQ(read.peerLinks, std::set<std::string>{"engine"});
    EXPECT_THROW(ReadLayerGraph(folder.path() / "absent.txt"), std::runtime_error);
}

}  // namespace
}  // namespace Tessel::Testing
