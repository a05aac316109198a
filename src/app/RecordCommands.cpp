// record format --kind resolve|sidecar|settings FILE: reads a record by the record reading rules and
//   prints it in the record JSON form (what the toolbox would write for it).
// record text FILE: prints the text form of a saved result record.
// results summary FOLDER: summarises a folder of saved results (statuses, server timings, blocks).
// Output goes to standard output; a file that cannot be read or decoded gives the reason on standard
// error and exit status 1.
#include "app/Commands.h"

#include "engine/AtomicFile.h"
#include "framestream/FrameData.h"
#include "localize/Config.h"
#include "localize/ResultsSummary.h"
#include "localize/data/ResolveData.h"
#include "localize/json/KnownEnums.h"
#include "localize/json/RecordJsonReader.h"
#include "localize/json/RecordJsonWriter.h"

#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace Tessel::Vela::Toolbox::App {
namespace {

namespace Data = Tessel::Vela::Validation::Data;

std::optional<std::string> ReadInput(const std::string& path) {
    std::string reason;
    auto text = Engine::ReadFile(path, &reason);
    if (!text) std::cerr << "Cannot read " << path << ": " << reason << "\n";
    return text;
}

// Runs `job` on the file's text; a decoding error is reported with the file name.
template <class Job> int WithRecordText(const std::string& path, Job job) {
    const auto text = ReadInput(path);
    if (!text) return 1;
    try {
        std::cout << job(*text);
        return 0;
    } catch (const Data::RecordJsonError& error) {
        std::cerr << path << ": " << error.what() << "\n";
        return 1;
    }
}

int RunFormat(const std::string& kind, const std::string& path) {
    return WithRecordText(path, [&](const std::string& text) {
        std::string json;
        if (kind == "resolve") {
            json = Data::ToRecordJson(Data::FromRecordJson<Data::ResolveData>(text));
        } else if (kind == "sidecar") {
            json = Data::ToRecordJson(Data::FromRecordJson<Data::FrameData>(text));
        } else {
            json = Validation::Config::FromText(text).ToText();
        }
        return json + "\n";
    });
}

int RunText(const std::string& path) {
    return WithRecordText(path, [](const std::string& text) {
        return Data::FromRecordJson<Data::ResolveData>(text).ToString();
    });
}

int RunSummary(const std::string& folder) {
    try {
        std::cout << Data::ToRecordJson(Validation::ResultsSummary::ForFolder(folder)) << "\n";
        return 0;
    } catch (const std::exception& error) {
        std::cerr << error.what() << "\n";
        return 1;
    }
}

}  // namespace

void AddRecordCommands(CLI::App& root) {
    CLI::App* record = root.add_subcommand("record", "Result records, frame-stream sidecars and the settings file");
    record->require_subcommand(1);

    auto kind = std::make_shared<std::string>();
    auto formatFile = std::make_shared<std::string>();
    CLI::App* format = record->add_subcommand("format", "Read a record and print it in the record JSON form");
    format->add_option("--kind", *kind, "What the file holds: resolve, sidecar or settings")
        ->required()
        ->check(CLI::IsMember({"resolve", "sidecar", "settings"}));
    format->add_option("FILE", *formatFile, "Record file (JSON)")->required();
    format->callback([kind, formatFile] { CommandResult() = RunFormat(*kind, *formatFile); });

    auto textFile = std::make_shared<std::string>();
    CLI::App* text = record->add_subcommand("text", "Print the text form of a saved result record");
    text->add_option("FILE", *textFile, "Result record (*.png.json)")->required();
    text->callback([textFile] { CommandResult() = RunText(*textFile); });

    CLI::App* results = root.add_subcommand("results", "Folders of saved localization results");
    results->require_subcommand(1);
    auto folder = std::make_shared<std::string>();
    CLI::App* summary = results->add_subcommand("summary", "Count statuses, server timings and blocks of a folder");
    summary->add_option("FOLDER", *folder, "Folder of saved results")->required();
    summary->callback([folder] { CommandResult() = RunSummary(*folder); });
}

}  // namespace Tessel::Vela::Toolbox::App
