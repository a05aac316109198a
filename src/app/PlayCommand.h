// The `play` command: the desk replay of a recording in the toolbox's playback scene. It runs the
// toolbox with the root's options (given before `play`).
#pragma once

#include <CLI/CLI.hpp>

namespace Tessel::Vela::Toolbox::App {

struct ToolboxOptions;

void AddPlayCommand(CLI::App& root, const ToolboxOptions& toolbox);

}  // namespace Tessel::Vela::Toolbox::App
