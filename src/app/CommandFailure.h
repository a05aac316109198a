// How a command-line job reports that it failed: it throws, and main prints the message on standard
// error and exits with the failure's status. A job that returns has succeeded (status 0). Any other
// exception escaping a job is reported the same way, with status 1.
#pragma once

#include <stdexcept>
#include <string>

namespace Tessel::Vela::Toolbox::App {

// The job failed (status 1): a file it cannot read, a service that refused, ...
class CommandFailure : public std::runtime_error {
public:
    explicit CommandFailure(const std::string& message, int exitStatus = 1)
        : std::runtime_error(message), status(exitStatus) {}
    int ExitStatus() const { return status; }

private:
    int status;
};

// An argument the parser could not check is unusable (status 2, as for the parser's own errors).
class CommandUsageError : public CommandFailure {
public:
    explicit CommandUsageError(const std::string& message) : CommandFailure(message, 2) {}
};

}  // namespace Tessel::Vela::Toolbox::App
