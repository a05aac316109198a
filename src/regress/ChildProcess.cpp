/*
 * Runs a program with given input and collects its output, error output and exit status.
 * RunProcess ties three pipes to the child's standard streams, closes the child's ends on its own
 * side, then serves all three from one poll loop until both outputs close, and finally reaps the
 * child. Pipe marks a closed end with -1, and the loop uses that same mark to decide what still to
 * watch.
 */
#include "regress/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace Tessel::Vela::Regress {

namespace {

struct Pipe {
    int read = -1;
    int write = -1;
    Pipe() {
        int ends[2];
        // Close-on-exec keeps these ends out of the child; the copies made by dup2 onto the
        // standard streams lack the flag and stay open there.
        if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
        read = ends[0];
        write = ends[1];
    }
    ~Pipe() {
        CloseRead();
        CloseWrite();
    }
    void CloseRead() {
        if (read >= 0) ::close(read);
        read = -1;
    }
    void CloseWrite() {
        if (write >= 0) ::close(write);
        write = -1;
    }
};

// A child that ended before reading its input must not end this process by SIGPIPE: the signal is
// held back for this thread during the write and a pending one taken away.
ssize_t WriteWithoutSigpipe(int fd, const char* data, std::size_t size) {
    sigset_t pipeSignal, previous;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EPIPE) {
        const timespec now{0, 0};
        sigtimedwait(&pipeSignal, nullptr, &now);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return n;
}

}  // namespace

ProcessResult RunProcess(const std::vector<std::string>& arguments, const std::string& input) {
    if (arguments.empty()) throw std::runtime_error("no program to run");
    Pipe in, out, err;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in.read, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out.write, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err.write, STDERR_FILENO);
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    // Does no PATH search, so arguments[0] must be a path. Errors come back as the return value,
    // not in errno.
    const int spawned = posix_spawn(&pid, arguments[0].c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) throw std::runtime_error(arguments[0] + ": " + std::strerror(spawned));
    // The child's ends must be closed here: while this process held a write end of the outputs,
    // reading them would never reach end of file.
    in.CloseRead();
    out.CloseWrite();
    err.CloseWrite();
    // The input is written as the pipe takes it, between reads: a blocking write of more than the
    // pipe holds would wait for a child that waits for us to read its output (or that never reads).
    ::fcntl(in.write, F_SETFL, ::fcntl(in.write, F_GETFL) | O_NONBLOCK);

    ProcessResult result;
    std::size_t written = 0;
    // With nothing to send, closing at once gives the child end of file on its input.
    if (input.empty()) in.CloseWrite();
    std::array<char, 65536> buffer{};
    while (out.read >= 0 || err.read >= 0) {
        std::array<pollfd, 3> watched{};
        nfds_t count = 0;
        if (out.read >= 0) watched[count++] = {out.read, POLLIN, 0};
        if (err.read >= 0) watched[count++] = {err.read, POLLIN, 0};
        if (in.write >= 0) watched[count++] = {in.write, POLLOUT, 0};
        if (::poll(watched.data(), count, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (nfds_t i = 0; i < count; ++i) {
            // Hang-up and error events also count as ready, so that the read or write below
            // discovers the closed end.
            if (watched[i].revents == 0) continue;
            if (watched[i].fd == in.write) {
                const ssize_t n = WriteWithoutSigpipe(in.write, input.data() + written, input.size() - written);
                if (n > 0) written += static_cast<std::size_t>(n);
                const bool retry = n < 0 && (errno == EAGAIN || errno == EINTR);
                if ((n < 0 && !retry) || written == input.size()) in.CloseWrite();
                continue;
            }
            const ssize_t n = ::read(watched[i].fd, buffer.data(), buffer.size());
            // Chosen by comparing descriptors; once `out` is closed its -1 matches no watched
            // entry, so the other stream still goes to result.err.
            std::string& sink = watched[i].fd == out.read ? result.out : result.err;
            if (n > 0) {
                sink.append(buffer.data(), static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                (watched[i].fd == out.read ? out : err).CloseRead();
            }
        }
    }
    // A child may close its outputs and go on reading; without this close it could wait for input
    // while waitpid waits for it.
    in.CloseWrite();
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    // A child ended by a signal has no exit code and is reported as -1.
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

}  // namespace Tessel::Vela::Regress
