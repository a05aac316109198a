/*
 * Runs a bus daemon and, when asked, a keyring daemon as children that work in one temporary
 * folder. The order matters: the bus prints its address, the constructor puts that into this
 * process's environment, and only then can the keyring and the dbus-send queries find the bus.
 * Both starts wait for proof of readiness, an address line from the bus and an owned name for the
 * keyring. Because the environment is shared by the whole process, sessions that overlap must be
 * nested.
 */
#include "support/SecretServiceSession.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

namespace Tessel::Testing {

namespace {

std::filesystem::path MakeFolder() {
    std::random_device random;
    for (;;) {
        auto folder = std::filesystem::temp_directory_path() /
                      ("vela-keyring-test-" + std::to_string(random()) + std::to_string(random()));
        if (std::filesystem::create_directory(folder)) return folder;
    }
}

// Starts `argv` with standard output on a pipe (returned in *outFd) and standard input from one
// (returned in *inFd) when asked; the environment is this process's with `extraEnv` added.
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv, int* outFd, int* inFd) {
    int out[2], in[2];
    // Close-on-exec keeps the original pipe ends out of the started programs. The copies made by
    // dup2 do not inherit the flag, so the child's standard input and output stay open.
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(in, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        dup2(in[0], STDIN_FILENO);
        // putenv keeps the pointer instead of copying the text, which works because the strings
        // live until execvp. Doing this after the fork leaves the parent's environment unchanged.
        for (const auto& entry : extraEnv) putenv(const_cast<char*>(entry.c_str()));
        std::vector<char*> args;
        for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        // Reached only when execvp fails. _exit skips the exit handlers and stream buffers
        // inherited from the test process, which would otherwise run or be written twice.
        _exit(127);
    }
    // The parent must drop the child's ends: while it held a write end of the output pipe, reading
    // would never reach the end of file.
    close(out[1]);
    close(in[0]);
    if (outFd)
        *outFd = out[0];
    else
        close(out[0]);
    // A caller that asks for a descriptor has to close it. Without a request the write end is
    // closed here, so the child reads end of file at once.
    if (inFd)
        *inFd = in[1];
    else
        close(in[1]);
    return pid;
}

// Polls for up to about two seconds (200 times 10 ms) before it resorts to SIGKILL, and reaps the
// child either way. Setting the pid to -1 makes a second call harmless, and the check at the top
// matters because kill with -1 would signal every process this user may signal.
void StopProcess(pid_t& pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    for (int i = 0; i < 200; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            pid = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
}

}  // namespace

SecretServiceSession::SecretServiceSession(bool withKeyring) : folder(MakeFolder()) {
    // An unset variable stays distinct from an empty one, so the destructor knows whether to
    // restore or remove it.
    if (const char* previous = std::getenv("DBUS_SESSION_BUS_ADDRESS")) previousAddress = previous;
    try {
        StartBus();
        setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
        if (withKeyring) StartKeyring();
    } catch (...) {
        // The destructor does not run when a constructor throws, so the daemons already started
        // have to be stopped here.
        StopProcess(keyringPid);
        StopProcess(busPid);
        throw;
    }
}

SecretServiceSession::~SecretServiceSession() {
    StopProcess(keyringPid);
    StopProcess(busPid);
    if (previousAddress)
        setenv("DBUS_SESSION_BUS_ADDRESS", previousAddress->c_str(), 1);
    else
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

void SecretServiceSession::StartBus() {
    // No <servicedir>: nothing is started on demand, only what the test starts itself.
    const auto config = folder / "bus.conf";
    std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                             "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                             "<busconfig><type>session</type><listen>unix:dir="
                          << folder.string()
                          << "</listen><policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                             "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
    int out = -1;
    busPid =
        Spawn({"dbus-daemon", "--nofork", "--config-file=" + config.string(), "--print-address=1"}, {}, &out, nullptr);
    pollfd wait{out, POLLIN, 0};
    std::string line;
    // One read may bring only part of the line, so chunks are joined until a newline arrives. The
    // ten seconds apply to each wait, not to the whole loop; a read of zero bytes means that the
    // daemon closed its output.
    while (line.find('\n') == std::string::npos && poll(&wait, 1, 10000) > 0) {
        char buffer[512];
        const ssize_t n = read(out, buffer, sizeof buffer);
        if (n <= 0) break;
        line.append(buffer, static_cast<std::size_t>(n));
    }
    close(out);
    if (line.find('\n') == std::string::npos) throw std::runtime_error("dbus-daemon printed no address");
    address = line.substr(0, line.find('\n'));
}

void SecretServiceSession::StartKeyring() {
    const auto home = folder / "home";
    const auto runtime = folder / "run";
    std::filesystem::create_directories(home / ".local/share");
    std::filesystem::create_directories(runtime);
    // The runtime folder has to be accessible to its owner alone, as the XDG rules demand.
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    const std::vector<std::string> env{"HOME=" + home.string(), "XDG_DATA_HOME=" + (home / ".local/share").string(),
                                       "XDG_RUNTIME_DIR=" + runtime.string(), "DBUS_SESSION_BUS_ADDRESS=" + address};
    int in = -1;
    keyringPid = Spawn({"gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"}, env, nullptr, &in);
    // The password of the test's own login keyring; it only unlocks this throw-away keyring.
    const char unlock[] = "vela-test-keyring";
    // The length leaves out the terminating zero, which would otherwise count as part of the
    // password. The daemon reads up to the end of its input, so the close that follows completes
    // the password.
    if (write(in, unlock, sizeof unlock - 1) < 0) throw std::runtime_error("cannot unlock the keyring");
    close(in);
    // Ready once the service owns its name on the bus.
    for (int i = 0; i < 500; ++i) {
        // Each try runs a fresh dbus-send, which finds the bus through the variable set by the
        // constructor. With 500 tries and 20 ms pauses, giving up takes at least ten seconds.
        int out = -1;
        const pid_t query = Spawn({"dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus", "/",
                                   "org.freedesktop.DBus.NameHasOwner", "string:org.freedesktop.secrets"},
                                  {}, &out, nullptr);
        std::string reply;
        char buffer[256];
        for (ssize_t n; (n = read(out, buffer, sizeof buffer)) > 0;) reply.append(buffer, static_cast<std::size_t>(n));
        close(out);
        // Waiting comes after the output is read to its end, so the child cannot block on a full
        // pipe; it also keeps finished queries from piling up as zombies.
        waitpid(query, nullptr, 0);
        if (reply.find("boolean true") != std::string::npos) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    throw std::runtime_error("gnome-keyring-daemon did not take the Secret Service name");
}

}  // namespace Tessel::Testing
