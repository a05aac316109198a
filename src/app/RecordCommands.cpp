// record format --kind resolve|sidecar|settings FILE: reads a record by the record reading rules and
//   prints it in the record JSON form (what the toolbox would write for it).
// record text FILE: prints the text form of a saved result record.
// results summary FOLDER: summarises a folder of saved results (statuses, server timings, blocks).
// Output goes to standard output; a file that cannot be read or decoded gives the reason on standard
// error and exit status 1. A summary with records it could not read still prints, lists them under
// "unreadable", and exits 1 with their count on standard error.
#include "app/Commands.h"
#include "base/TerminalText.h"

#include "base/AtomicFile.h"
#include "framestream/record/FrameData.h"
#include "localize/Config.h"
#include "localize/ResultsSummary.h"
#include "localize/data/ResolveData.h"
#include "localize/json/KnownEnums.h"
#include "localize/json/RecordJsonReader.h"
#include "localize/json/RecordJsonWriter.h"
#include "service/NetworkSettings.h"

#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace Tessel::Vela::Toolbox::App {
namespace {

namespace Data = Tessel::Vela::Validation::Data;

std::string ReadInput(const std::string& path) {
    std::string reason;
    std::optional<std::string> text = Engine::ReadFile(path, &reason);
    if (!text) throw CommandFailure("Cannot read " + path + ": " + reason);
    return std::move(*text);
}

// Prints what `job` makes of the file's text; a decoding error is reported with the file name.
template <class Job> void WithRecordText(const std::string& path, Job job) {
    const std::string text = ReadInput(path);
    try {
        std::cout << Engine::ForTerminal(job(text));
    } catch (const Data::RecordJsonError& error) {
        throw CommandFailure(path + ": " + error.what());
    }
}

void RunFormat(const std::string& kind, const std::string& path) {
    WithRecordText(path, [&](const std::string& text) {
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

void RunText(const std::string& path, const Service::NetworkSettings& network) {
    WithRecordText(path, [&network](const std::string& text) {
        return Data::FromRecordJson<Data::ResolveData>(text).ToString(network.localizationDomain);
    });
}

void RunSummary(const std::string& folder) {
    Validation::ResultsSummary summary;
    try {
        summary = Validation::ResultsSummary::ForFolder(folder);
    } catch (const std::runtime_error& error) {
        throw CommandFailure(error.what());
    }
    std::cout << Data::ToRecordJson(summary) << "\n";
    if (summary.unreadable.empty() && summary.withoutPicture.empty()) return;
    std::string message;
    if (!summary.unreadable.empty()) {
        message = "results summary: " + std::to_string(summary.unreadable.size()) + " of " +
                  std::to_string(summary.unreadable.size() + static_cast<std::size_t>(summary.records)) +
                  " records in " + folder + " could not be read and are left out:";
        for (const Validation::UnreadableResult& file : summary.unreadable)
            message += "\n  " + file.file + ": " + file.error;
    }
    if (!summary.withoutPicture.empty()) {
        if (!message.empty()) message += "\n";
        message += "results summary: " + std::to_string(summary.withoutPicture.size()) + " of " +
                   std::to_string(summary.records) + " records in " + folder + " have no picture:";
        for (const std::string& file : summary.withoutPicture) message += "\n  " + file;
    }
    throw CommandFailure(message);
}

}  // namespace

void AddRecordCommands(CLI::App& root, const Service::NetworkSettings& network) {
    CLI::App* record = root.add_subcommand("record", "Result records, frame-stream sidecars and the settings file");
    record->require_subcommand(1);

    auto kind = std::make_shared<std::string>();
    auto formatFile = std::make_shared<std::string>();
    CLI::App* format = record->add_subcommand("format", "Read a record and print it in the record JSON form");
    format->add_option("--kind", *kind, "What the file holds: resolve, sidecar or settings")
        ->required()
        ->check(CLI::IsMember({"resolve", "sidecar", "settings"}));
    format->add_option("FILE", *formatFile, "Record file (JSON)")->required();
    format->footer(
        "Exit status: 0 with the record; 1 when the file cannot be read (not a regular file, larger than "
        "256 MiB) or is not a record of that kind.");
    format->callback([kind, formatFile] { RunFormat(*kind, *formatFile); });

    auto textFile = std::make_shared<std::string>();
    CLI::App* text = record->add_subcommand("text", "Print the text form of a saved result record");
    text->add_option("FILE", *textFile, "Result record (*.png.json)")->required();
    text->footer("Exit status: 0 with the text; 1 when the file cannot be read or is not a result record.");
    text->callback([textFile, &network] { RunText(*textFile, network); });

    CLI::App* results = root.add_subcommand("results", "Folders of saved localization results");
    results->require_subcommand(1);
    auto folder = std::make_shared<std::string>();
    CLI::App* summary = results->add_subcommand("summary", "Count statuses, server timings and blocks of a folder");
    summary->add_option("FOLDER", *folder, "Folder of saved results")->required();
    summary->footer(
        "Exit status: 0 when every record of the folder was read; 1 when the folder cannot be listed, or "
        "(after the summary) when records could not be read: counted and named on standard error.");
    summary->callback([folder] { RunSummary(*folder); });
}

}  // namespace Tessel::Vela::Toolbox::App
