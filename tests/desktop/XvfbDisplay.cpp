/*
 * Starts one Xvfb child the first time either accessor is called and holds it in a function-local
 * static, whose destructor ends it at normal process exit. The constructor finds the program,
 * spawns it with the write end of a pipe, reads the display number back and exports it for X
 * clients and SDL. An early return leaves the display empty and a reason set, and no second start
 * is tried in the process.
 */
#include "XvfbDisplay.h"

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <cstdlib>

#include <string>
#include <vector>

extern char** environ;

namespace Tessel::Testing {

namespace {

struct Server {
    pid_t pid = -1;
    std::optional<std::string> display;
    std::string reason;

    Server() {
        const char* candidates[] = {"/usr/bin/Xvfb", "/usr/local/bin/Xvfb"};
        std::string program;
        for (const char* candidate : candidates)
            if (access(candidate, X_OK) == 0) program = candidate;
        if (program.empty()) {
            reason = "Xvfb is not installed (package xvfb)";
            return;
        }
        int fds[2];
        if (pipe(fds) != 0) {
            reason = "cannot create a pipe";
            return;
        }
        const std::string fd = std::to_string(fds[1]);
        std::vector<std::string> args{program,        "-displayfd", fd,    "-screen", "0",
                                      "1600x1200x24", "-nolisten",  "tcp", "-noreset"};
        std::vector<char*> argv;
        for (auto& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", 0, 0);
        const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // Once this copy is closed only the child holds the write end, so a child that dies early
        // ends the read below at once instead of using up the timeout.
        close(fds[1]);
        if (spawned != 0) {
            close(fds[0]);
            pid = -1;
            reason = "cannot start Xvfb";
            return;
        }
        // Xvfb writes the display number once it accepts clients.
        std::string number;
        pollfd wait{fds[0], POLLIN, 0};
        // The ten-second limit is per wait for a byte. If Xvfb writes "99" and a newline, the
        // display becomes ":99".
        while (poll(&wait, 1, 10000) > 0) {
            char c = 0;
            if (read(fds[0], &c, 1) != 1 || c == '\n') break;
            number += c;
        }
        close(fds[0]);
        if (number.empty()) {
            reason = "Xvfb did not report a display";
            Stop();
            return;
        }
        display = ":" + number;
        setenv("DISPLAY", display->c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
    }

    ~Server() { Stop(); }

    void Stop() {
        // After a stop pid is -1, and kill with -1 would signal every process it may reach.
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
    }
};

Server& Instance() {
    static Server server;
    return server;
}

}  // namespace

const std::optional<std::string>& XvfbDisplay::Shared() { return Instance().display; }
const std::string& XvfbDisplay::reason() { return Instance().reason; }

}  // namespace Tessel::Testing
