// tva check|format: the sample documents in data/tva and documents the decoder or encoder refuses.
#include "support/CommandRun.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace Tessel::Vela::Toolbox::App {
namespace {

// Runs the tva check and format commands through RunToolboxCommand and compares exit status,
// standard output and standard error with fixed expectations. The samples come from the source
// tree, while refused documents are written by the fixture into a temporary folder that lives for
// one test. Status 0 means the document went through, 1 that the file or its content was refused,
// and 2 that the command line itself was wrong.
std::string SamplePath(const char* name) { return std::string(VELA_SOURCE_DIR) + "/data/tva/" + name; }

// Reads in binary so the bytes arrive unchanged. A file that cannot be opened gives an empty
// string rather than an error.
std::string ReadText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

TEST(TvaCommands, CheckPrintsVersionAndCounts) {
    // The annotation count covers nodes and relationships together: in the 0.5 sample 4 nodes + 2
    // relationships = 6, and just one of those relationships counts as a route.
    const struct {
        const char* file;
        const char* out;
    } cases[] = {
        {"sample_v0_3.json", R"({"version":"0.3","blocks":2,"annotations":2,"nodes":2,"relationships":0,"routes":0})"},
        {"sample_v0_4.json", R"({"version":"0.4","blocks":1,"annotations":3,"nodes":3,"relationships":0,"routes":0})"},
        {"sample_v0_5.json", R"({"version":"0.5","blocks":2,"annotations":6,"nodes":4,"relationships":2,"routes":1})"},
    };
    for (const auto& c : cases) {
        const auto outcome = Tessel::Testing::RunToolboxCommand({"tva", "check", SamplePath(c.file)});
        EXPECT_EQ(outcome.exitStatus, 0) << c.file << outcome.err;
        // The whole output is compared, so key order and spacing are fixed too, not just the
        // numbers.
        EXPECT_EQ(outcome.out, std::string(c.out) + "\n") << c.file;
        EXPECT_EQ(outcome.err, "");
    }
}

TEST(TvaCommands, FormatPrintsTheDocumentAsWritten) {
    const auto outcome = Tessel::Testing::RunToolboxCommand({"tva", "format", SamplePath("sample_v0_5.json")});
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
    // Byte for byte: the sample must stay stored in exactly the layout the encoder writes, and the
    // command adds one newline after it.
    EXPECT_EQ(outcome.out, ReadText(SamplePath("sample_v0_5.json")) + "\n");
}

class TvaCommandErrors : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time out of each other's folder.
        folder = std::filesystem::temp_directory_path() / ("tva_commands_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::string Write(const char* name, const std::string& text) {
        const auto path = folder / name;
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before the command reads it. Writing the same name again replaces the old text.
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }

    std::filesystem::path folder;
};

TEST_F(TvaCommandErrors, DecoderAndEncoderErrorsGoToStandardErrorWithStatus1) {
    const struct {
        const char* command;
        std::string text;
        const char* err;
    } cases[] = {
        {"check", R"({"version":"1.0"})", "Unsupported version: 1.0\n"},
        {"format", R"({"version":"0.5","annotations":[{"type":"circle"}]})", "Unsupported annotation type\n"},
        {"check", R"({"version":"0.3","annotations":[{"parent":{"type":"map"}}]})", "Unsupported parent type\n"},
        {"format", R"({"version":"0.5","annotations":[{"type":"node","geometry":"sphere"}]})", "unknown geometry\n"},
    };
    for (const auto& c : cases) {
        const auto outcome = Tessel::Testing::RunToolboxCommand({"tva", c.command, Write("doc.json", c.text)});
        EXPECT_EQ(outcome.exitStatus, 1) << c.text;
        // A refused document must leave standard output empty, so no partial result reaches a
        // pipe.
        EXPECT_EQ(outcome.out, "") << c.text;
        EXPECT_EQ(outcome.err, c.err) << c.text;
    }
    // ...while check only decodes, so the sphere node passes there.
    const auto checked = Tessel::Testing::RunToolboxCommand(
        {"tva", "check",
         Write("doc.json", R"({"version":"0.5","annotations":[{"type":"node","geometry":"sphere"}]})")});
    EXPECT_EQ(checked.exitStatus, 0) << checked.err;
}

TEST_F(TvaCommandErrors, MissingOrBrokenFilesFailWithAMessage) {
    const auto missing = Tessel::Testing::RunToolboxCommand({"tva", "check", (folder / "nothing.json").string()});
    EXPECT_EQ(missing.exitStatus, 1);
    EXPECT_NE(missing.err.find("Cannot read"), std::string::npos) << missing.err;

    const auto broken = Tessel::Testing::RunToolboxCommand({"tva", "format", Write("broken.json", "{\"version\":")});
    EXPECT_EQ(broken.exitStatus, 1);
    // rfind with position 0 tests for a prefix; the parser's own wording after it is left open.
    EXPECT_EQ(broken.err.rfind("Invalid JSON: ", 0), 0u) << broken.err;
    EXPECT_EQ(broken.out, "");

    const auto noFile = Tessel::Testing::RunToolboxCommand({"tva", "check"});
    EXPECT_EQ(noFile.exitStatus, 2);  // a usage error of the parser
}

}  // namespace
}  // namespace Tessel::Vela::Toolbox::App
