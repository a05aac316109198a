// Sub-commands of vela-toolbox. Each group lives in its own file and adds itself to the parser; the
// callback it sets runs the job, which returns on success and throws CommandFailure otherwise
// (app/CommandFailure.h). Exit status:
//   0: success (JSON on standard output)   1: the job failed (message on standard error)
//   2: bad arguments (usage error from the parser, or CommandUsageError)
#pragma once

#include "app/CommandFailure.h"
#include "service/NetworkSettings.h"

#include <CLI/CLI.hpp>

#include <optional>
#include <string>

namespace Tessel::Vela::Toolbox::App {

// `network` is the toolbox's settings (the --network before the sub-command), owned by main and read
// when a job runs; a job's own --network replaces them for that job.
// cloud services|annotations|download|blocks
void AddCloudCommands(CLI::App& root, const Service::NetworkSettings& network);
// tva check|format
void AddTvaDocumentCommands(CLI::App& tva);
// tva place
void AddTvaPlaceCommand(CLI::App& tva);
// record format|text, results summary
void AddRecordCommands(CLI::App& root, const Service::NetworkSettings& network);
// tfs info|frame|synth
void AddTfsCommands(CLI::App& root);
// localize RECORDING
void AddLocalizeCommands(CLI::App& root, const Service::NetworkSettings& network);
// regress RECORDINGS..., regress merge; `toolboxNetwork` is the toolbox's --network file, handed to
// the replays (child processes) when the job has none of its own
void AddRegressCommands(CLI::App& root, const std::optional<std::string>& toolboxNetwork);
// regress history, regress compare (the runs kept by regress --history)
void AddRegressHistoryCommands(CLI::App& regress);

}  // namespace Tessel::Vela::Toolbox::App
