/*
 * Starts a child process with its three standard streams on pipes, serves those pipes in one poll
 * loop and then turns the wait status into a single number. The loop runs until both output pipes
 * have closed, and only then is the child reaped. SIGPIPE stays ignored in the calling process
 * afterwards.
 */
#include "support/CommandRun.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <stdexcept>

extern char** environ;

namespace Tessel::Testing {

namespace {

// Owns both ends of a pipe: index 0 reads, index 1 writes. An end set to -1 is closed, so CloseEnd
// may be called twice and the destructor closes only what is left.
struct Pipe {
    int fds[2] = {-1, -1};
    Pipe() {
        // Close-on-exec keeps the spare ends out of the child. If it inherited the write end of
        // its own input, it would never see that input end.
        if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    }
    ~Pipe() {
        for (int fd : fds)
            if (fd >= 0) close(fd);
    }
    void CloseEnd(int end) {
        if (fds[end] >= 0) close(fds[end]);
        fds[end] = -1;
    }
};

}  // namespace

CommandOutcome RunCommand(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& input, std::chrono::milliseconds limit) {
    Pipe in, out, err;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in.fds[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out.fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err.fds[1], 2);

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) throw std::runtime_error("cannot start " + program);
    // The child has its own copies now. A write end kept open here would stop the reads from ever
    // reporting end of file.
    in.CloseEnd(0);
    out.CloseEnd(1);
    err.CloseEnd(1);

    // Feed input and drain both outputs together so that neither side blocks on a full pipe.
    signal(SIGPIPE, SIG_IGN);
    CommandOutcome outcome;
    std::size_t written = 0;
    if (input.empty()) in.CloseEnd(1);
    std::array<char, 65536> buffer{};
    const auto end = std::chrono::steady_clock::now() + limit;
    bool killed = false;
    while (out.fds[0] >= 0 || err.fds[0] >= 0) {
        int wait = -1;
        if (limit.count() > 0) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                // The loop goes on after the kill, so output still in the pipes is collected.
                if (!killed) kill(pid, SIGKILL);
                killed = true;
                wait = 100;  // the pipes close once the child is gone
            } else {
                wait = static_cast<int>(left.count());
            }
        }
        std::vector<pollfd> fds;
        if (in.fds[1] >= 0) fds.push_back({in.fds[1], POLLOUT, 0});
        if (out.fds[0] >= 0) fds.push_back({out.fds[0], POLLIN, 0});
        if (err.fds[0] >= 0) fds.push_back({err.fds[0], POLLIN, 0});
        // After an interrupted poll the revents fields are still 0, so the pass does nothing and
        // the loop polls again.
        if (poll(fds.data(), fds.size(), wait) < 0 && errno != EINTR) break;
        for (const auto& p : fds) {
            if (!p.revents) continue;
            if (p.fd == in.fds[1]) {
                const ssize_t n = write(p.fd, input.data() + written, input.size() - written);
                if (n > 0) written += static_cast<std::size_t>(n);
                // As SIGPIPE is ignored, a child that closed its input shows up as a failed write,
                // which just ends the feeding.
                if (n < 0 || written == input.size()) in.CloseEnd(1);
                continue;
            }
            const ssize_t n = read(p.fd, buffer.data(), buffer.size());
            std::string& sink = p.fd == out.fds[0] ? outcome.out : outcome.err;
            if (n > 0) {
                sink.append(buffer.data(), static_cast<std::size_t>(n));
            } else {
                (p.fd == out.fds[0] ? out : err).CloseEnd(0);
            }
        }
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    // Exit code 3 gives 3; death by SIGKILL, signal 9, gives 137.
    outcome.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return outcome;
}

CommandOutcome RunToolboxCommand(const std::vector<std::string>& arguments, const std::string& input,
                                 std::chrono::milliseconds limit) {
    return RunCommand(VELA_TOOLBOX_EXE, arguments, input, limit);
}

}  // namespace Tessel::Testing
