// Runs a program (no shell: the arguments go to it as they are) with a text on its standard input,
// and collects what it writes on standard output and standard error. Any thread may call it.
#pragma once

#include <string>
#include <vector>

namespace Tessel::Vela::Regress {

struct ProcessResult {
    int exitStatus = -1;  // -1: it could not start or was killed by a signal
    std::string out;
    std::string err;
};

// arguments[0] is the program's path. Throws std::runtime_error when it cannot be started.
ProcessResult RunProcess(const std::vector<std::string>& arguments, const std::string& input);

}  // namespace Tessel::Vela::Regress
