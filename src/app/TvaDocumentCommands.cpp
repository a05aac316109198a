// tva check FILE: decodes an annotation document and prints its version and what it holds
//   (validation/tva/TvaContents.h).
// tva format FILE: decodes the document and prints it as the encoder writes it.
// Both print JSON on standard output; a file that cannot be read or decoded gives the reason on
// standard error and exit status 1.
#include "app/Commands.h"

#include "base/JsonWriter.h"
#include "validation/tva/TvaContents.h"
#include "validation/tva/TvaEncoder.h"
#include "validation/tva/TvaError.h"
#include "validation/tva/TvaFile.h"

#include <cstdint>
#include <iostream>
#include <memory>
#include <string>

namespace Tessel::Vela::Toolbox::App {
namespace {

namespace Tva = Tessel::Vela::Tva;

// Reads and decodes FILE.
std::unique_ptr<Tva::ITva> Load(const std::string& path) {
    try {
        return Tva::LoadTvaFile(path);
    } catch (const Tva::TvaError& error) {
        throw CommandFailure(error.what());
    }
}

void RunCheck(const std::string& path) {
    const auto tva = Load(path);
    const Tva::TvaContents counts = Tva::CountContents(*tva);
    Engine::JsonWriter json;
    json.BeginObject();
    json.Key("version").String(tva->GetVersion().ToString());
    json.Key("blocks").Int(static_cast<std::int64_t>(counts.blocks));
    json.Key("annotations").Int(static_cast<std::int64_t>(counts.annotations));
    json.Key("nodes").Int(static_cast<std::int64_t>(counts.nodes));
    json.Key("relationships").Int(static_cast<std::int64_t>(counts.relationships));
    json.Key("routes").Int(static_cast<std::int64_t>(counts.routes));
    json.EndObject();
    std::cout << json.text() << "\n";
}

void RunFormat(const std::string& path) {
    const auto tva = Load(path);
    try {
        const std::string text = Tva::TvaEncoder::Encode(*tva);
        std::cout << text << "\n";
    } catch (const Tva::TvaError& error) {
        throw CommandFailure(error.what());
    }
}

}  // namespace

void AddTvaDocumentCommands(CLI::App& tva) {
    static constexpr const char* DocumentExitRule =
        "Exit status: 0 when the document decodes; 1 when it cannot be read (not a regular file, larger than "
        "256 MiB) or does not decode (the reason names the member).";
    auto checkFile = std::make_shared<std::string>();
    CLI::App* check = tva.add_subcommand("check", "Decode an annotation document; print its version and counts");
    check->add_option("FILE", *checkFile, "Annotation document (JSON)")->required();
    check->footer(DocumentExitRule);
    check->callback([checkFile] { RunCheck(*checkFile); });

    auto formatFile = std::make_shared<std::string>();
    CLI::App* format = tva.add_subcommand("format", "Decode an annotation document and print it as written anew");
    format->add_option("FILE", *formatFile, "Annotation document (JSON)")->required();
    format->footer(DocumentExitRule);
    format->callback([formatFile] { RunFormat(*formatFile); });
}

}  // namespace Tessel::Vela::Toolbox::App
