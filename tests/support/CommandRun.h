// Runs a program of this build as a child process, feeding standard input and collecting standard
// output, standard error and the exit status; for end-to-end tests of the command-line jobs.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace Tessel::Testing {

struct CommandOutcome {
    int exitStatus = -1;  // the exit code, or 128 + signal number when killed
    std::string out;
    std::string err;
};

// Runs `program` with `arguments` (no shell involved), writing `input` to its standard input. A
// program still running after `limit` (0: no limit) is killed: a test of "never blocks" fails
// instead of hanging, with exit status 128 + SIGKILL.
CommandOutcome RunCommand(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& input = {}, std::chrono::milliseconds limit = {});

// The vela-toolbox executable of this build.
CommandOutcome RunToolboxCommand(const std::vector<std::string>& arguments, const std::string& input = {},
                                 std::chrono::milliseconds limit = {});

}  // namespace Tessel::Testing
