// Placeholder until this command group lands; it adds no sub-command.
#include "app/Commands.h"

namespace Tessel::Vela::Toolbox::App {

void AddCloudCommands(CLI::App& /*root*/) {}

}  // namespace Tessel::Vela::Toolbox::App
