// Sub-commands of vela-toolbox. Each group lives in its own file and adds itself to the parser; the
// callback it sets runs the job, which returns on success and throws CommandFailure otherwise
// (app/CommandFailure.h). Exit status:
//   0: success (JSON on standard output)   1: the job failed (message on standard error)
//   2: bad arguments (usage error from the parser, or CommandUsageError)
#pragma once

#include "app/CommandFailure.h"

#include <CLI/CLI.hpp>

namespace Tessel::Vela::Toolbox::App {

void AddCloudCommands(CLI::App& root);       // cloud services|annotations|download|blocks
void AddTvaDocumentCommands(CLI::App& tva);  // tva check|format
void AddTvaPlaceCommand(CLI::App& tva);      // tva place
void AddRecordCommands(CLI::App& root);      // record format|text, results summary
void AddTfsCommands(CLI::App& root);         // tfs info|frame|synth
void AddLocalizeCommands(CLI::App& root);    // localize RECORDING
void AddRegressCommands(CLI::App& root);     // regress RECORDINGS..., regress merge

}  // namespace Tessel::Vela::Toolbox::App
