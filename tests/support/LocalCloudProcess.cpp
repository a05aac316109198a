#include "support/LocalCloudProcess.h"

#include "support/TimeScale.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace Tessel::Vela::Testing {

namespace {

// Gives an empty string when the file cannot be opened, so an error message can still be built
// without the log.
std::string ReadFileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Reads the JSON string that starts at text[pos] (the opening quote); handles the escapes a path can
// carry.
std::string ReadJsonString(const std::string& text, size_t pos) {
    if (pos >= text.size() || text[pos] != '"') throw std::runtime_error("ready line: expected a string");
    std::string value;
    for (size_t i = pos + 1; i < text.size(); ++i) {
        char c = text[i];
        if (c == '"') return value;
        if (c == '\\' && i + 1 < text.size()) {
            char e = text[++i];
            switch (e) {
            case 'n': value += '\n'; break;
            case 't': value += '\t'; break;
            case 'u': throw std::runtime_error("ready line: unicode escapes in the CA path are not supported");
            // Covers the quote, the backslash and the slash, where the escaped character stands
            // for itself.
            default: value += e; break;
            }
        } else {
            value += c;
        }
    }
    throw std::runtime_error("ready line: unterminated string");
}

// Returns the index of the first character of the member's value. In {"port": 8080} the key is
// found at 1 and the colon at 7, and after the space the result is 9. It is a plain text search,
// so the first match of the quoted name counts, at whatever depth.
size_t FindMember(const std::string& line, const char* name) {
    auto key = std::string("\"") + name + "\"";
    auto at = line.find(key);
    if (at == std::string::npos) throw std::runtime_error("ready line without \"" + std::string(name) + "\": " + line);
    at = line.find(':', at + key.size());
    if (at == std::string::npos) throw std::runtime_error("ready line malformed: " + line);
    ++at;
    while (at < line.size() && line[at] == ' ') ++at;
    return at;
}

}  // namespace

LocalCloudProcess::LocalCloudProcess() : LocalCloudProcess(Options{}) {}

LocalCloudProcess::LocalCloudProcess(Options options) {
    try {
        Start(options);
    } catch (...) {
        Stop(std::chrono::milliseconds(2000));
        throw;
    }
}

// The owned state folder goes with the members, after the process ended.
LocalCloudProcess::~LocalCloudProcess() { Stop(); }

std::filesystem::path LocalCloudProcess::SampleWorld() {
    return std::filesystem::path(VELA_SOURCE_DIR) / "data" / "world";
}

std::string LocalCloudProcess::ConnectTo() const { return "::127.0.0.1:" + std::to_string(port); }

std::string LocalCloudProcess::Address() const { return "127.0.0.1:" + std::to_string(port); }

void LocalCloudProcess::Start(const Options& options) {
    auto world = options.World.empty() ? SampleWorld() : options.World;
    if (options.StateDir.empty()) {
        ownedStateDir = std::make_unique<Tessel::Testing::TemporaryFolder>("vela-localcloud-test-");
        stateDir = ownedStateDir->path();
    } else {
        stateDir = options.StateDir;
        std::filesystem::create_directories(stateDir);
    }
    stderrPath = stateDir / "localcloud-stderr.log";

    std::vector<std::string> arguments = {VELA_LOCALCLOUD_EXE, "--world",        world.string(), "--port", "0",
                                          "--state-dir",       stateDir.string()};
    arguments.insert(arguments.end(), options.ExtraArguments.begin(), options.ExtraArguments.end());
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::string stderrFile = stderrPath.string();

    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe2");
    pid_t parent = getpid();
    pid = fork();
    if (pid < 0) {
        int error = errno;
        close(pipeFds[0]);
        close(pipeFds[1]);
        throw std::system_error(error, std::generic_category(), "fork");
    }
    if (pid == 0) {
        // Child: only async-signal-safe calls until exec. The server dies with the test program.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) _exit(127);
        dup2(pipeFds[1], STDOUT_FILENO);
        int err = open(stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (err >= 0) dup2(err, STDERR_FILENO);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(pipeFds[1]);
    stdoutFd = pipeFds[0];

    // Read up to the first line break, within the start timeout.
    std::string line;
    auto deadline = std::chrono::steady_clock::now() + options.StartTimeout;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            throw std::runtime_error("vela-localcloud printed no ready line in time; stderr: " +
                                     ReadFileText(stderrPath));
        pollfd entry{stdoutFd, POLLIN, 0};
        int ready = poll(&entry, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) continue;
        char buffer[512];
        ssize_t n = read(stdoutFd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            throw std::runtime_error("vela-localcloud exited before its ready line; stderr: " +
                                     ReadFileText(stderrPath));
        line.append(buffer, static_cast<size_t>(n));
        auto end = line.find('\n');
        if (end != std::string::npos) {
            line.resize(end);
            break;
        }
    }
    port = std::atoi(line.c_str() + FindMember(line, "port"));
    caPath = ReadJsonString(line, FindMember(line, "ca"));
    if (port <= 0 || port > 65535) throw std::runtime_error("ready line with a bad port: " + line);
}

namespace {

size_t AppendBody(char* data, size_t size, size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    // curl treats any other count than the one it passed in as a write error and aborts the
    // transfer.
    return size * count;
}

}  // namespace

LocalCloudProcess::AdminAnswer LocalCloudProcess::Admin(const std::string& method, const std::string& path,
                                                        const std::string& body) const {
    AdminAnswer answer;
    CURL* curl = curl_easy_init();
    if (curl == nullptr) return answer;
    std::string url = "https://admin.vela.example" + path;
    std::string connectTo = ConnectTo();
    curl_slist* route = curl_slist_append(nullptr, connectTo.c_str());
    curl_slist* headers = curl_slist_append(nullptr, ("Authorization: Bearer " + AdminToken()).c_str());
    headers = curl_slist_append(headers, "Content-Type: application/json");
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_CONNECT_TO, route);
    curl_easy_setopt(curl, CURLOPT_CAINFO, caPath.c_str());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // A rule set of tens of megabytes (a test's large fault body) takes most of half a minute to parse
    // in an unoptimised, instrumented server on a busy machine: the limit scales with the build.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(Tessel::Testing::WallClockLimit(30)));
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    if (!body.empty()) {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    }
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, AppendBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer.Body);
    if (curl_easy_perform(curl) == CURLE_OK) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.Status);
    curl_easy_cleanup(curl);
    curl_slist_free_all(headers);
    curl_slist_free_all(route);
    return answer;
}

std::string LocalCloudProcess::AdminToken() const {
    std::string token = ReadFileText(stateDir / "admin-token");
    while (!token.empty() && (token.back() == '\n' || token.back() == '\r')) token.pop_back();
    return token;
}

// Returns the raw wait status, not the exit code, or -1 when there is no child or waiting failed.
// The child gets SIGTERM first and SIGKILL once the grace period is over.
int LocalCloudProcess::Stop(std::chrono::milliseconds grace) {
    if (stdoutFd >= 0) {
        close(stdoutFd);
        stdoutFd = -1;
    }
    if (pid <= 0) return -1;
    kill(pid, SIGTERM);
    int status = 0;
    auto deadline = std::chrono::steady_clock::now() + grace;
    for (;;) {
        // Asked before the deadline is checked, so a child that has already ended is reaped
        // normally even with a grace of zero.
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (done < 0 && errno != EINTR) {
            status = -1;
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid, SIGKILL);
            // SIGKILL cannot be caught, so this wait without WNOHANG is short and leaves no
            // zombie.
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Makes a later call, such as the one from the destructor, return at once instead of
    // signalling a process id that may have been reused.
    pid = -1;
    return status;
}

}  // namespace Tessel::Vela::Testing
