#pragma once

// Runs the server binary as the client does: as a child process fed on
// standard input and read on standard output. Shared by the protocol
// sessions and the runners of larger corpora.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace server_test {

// How long a server may take for one run before it is killed.
inline constexpr std::chrono::seconds kServerTimeLimit{60};

// Whether a server can run under an address-space limit in this build:
// AddressSanitizer reserves terabytes of address space for its shadow
// memory, far beyond any limit a test sets.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSpaceLimitsWork = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSpaceLimitsWork = false;
#else
inline constexpr bool kAddressSpaceLimitsWork = true;
#endif
#else
inline constexpr bool kAddressSpaceLimitsWork = true;
#endif
// Why a test that needs such a limit skips itself in that build.
inline constexpr const char* kNoAddressSpaceLimits =
    "an address-space limit leaves no room for AddressSanitizer's shadow memory; the allocation tests "
    "(tests/server/allocation, tests/verifier/allocation) run these faults in-process in this build";

struct ServerRun {
    std::string output;
    // The exit status, or 128 plus the signal that ended the process.
    int status = -1;
    // The server had not ended at the time limit and was killed.
    bool timedOut = false;
    // What the server wrote to standard error.
    std::string errors;
};

// The settings of a NAME.env file: one VARIABLE=VALUE per line, the value
// possibly empty; empty lines are skipped. Throws std::runtime_error for a
// line without "=" or with an empty name.
inline std::vector<std::string> readEnvironmentFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> settings;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        const size_t equals = line.find('=');
        if (equals == std::string::npos || equals == 0)
            throw std::runtime_error("not VARIABLE=VALUE in " + path.string() + ": " + line);
        settings.push_back(line);
    }
    return settings;
}

namespace detail {

inline std::string settingName(const std::string& setting) { return setting.substr(0, setting.find('=')); }

// This process's environment with `settings` added, each replacing a
// variable of its name.
inline std::vector<std::string> childEnvironment(const std::vector<std::string>& settings) {
    std::vector<std::string> names;
    for (const std::string& setting : settings) names.push_back(settingName(setting));
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string setting = *entry;
        if (std::find(names.begin(), names.end(), settingName(setting)) == names.end()) environment.push_back(setting);
    }
    environment.insert(environment.end(), settings.begin(), settings.end());
    return environment;
}

inline int exitStatus(int waitStatus) {
    return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
}

}  // namespace detail

// Starts the server at `serverPath` with `settings` added to its
// environment, writes `input` to it while collecting its output, and waits
// for it to end. A server that has not ended within `limit` is killed. With
// `addressSpace` above 0 the server runs with at most that many bytes of
// address space (RLIMIT_AS), as under `ulimit -v`.
inline ServerRun runServer(const std::string& serverPath, const std::string& input,
                           const std::vector<std::string>& settings = {},
                           std::chrono::milliseconds limit = kServerTimeLimit, rlim_t addressSpace = 0) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + limit;
    // A server that stops reading early must not kill the driver.
    signal(SIGPIPE, SIG_IGN);

    // Everything the child needs is made before the fork.
    const std::vector<std::string> environment = detail::childEnvironment(settings);
    std::vector<char*> environmentPointers;
    for (const std::string& setting : environment) environmentPointers.push_back(const_cast<char*>(setting.c_str()));
    environmentPointers.push_back(nullptr);
    char* arguments[] = {const_cast<char*>(serverPath.c_str()), nullptr};

    int toChild[2], fromChild[2];
    if (pipe2(toChild, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    if (pipe2(fromChild, O_CLOEXEC) != 0) {
        close(toChild[0]);
        close(toChild[1]);
        throw std::runtime_error("pipe failed");
    }
    // Standard error goes to a file, read once the server has ended, so a
    // server that writes much there can never block on a full pipe.
    FILE* errors = std::tmpfile();
    if (errors == nullptr) {
        for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]}) close(fd);
        throw std::runtime_error("tmpfile failed");
    }
    const pid_t pid = fork();
    if (pid == 0) {
        if (addressSpace > 0) {
            const rlimit bound{addressSpace, addressSpace};
            if (setrlimit(RLIMIT_AS, &bound) != 0) _exit(126);
        }
        dup2(toChild[0], STDIN_FILENO);
        dup2(fromChild[1], STDOUT_FILENO);
        dup2(fileno(errors), STDERR_FILENO);
        execve(arguments[0], arguments, environmentPointers.data());
        _exit(127);
    }
    close(toChild[0]);
    close(fromChild[1]);
    if (pid < 0) {
        close(toChild[1]);
        close(fromChild[0]);
        std::fclose(errors);
        throw std::runtime_error("fork failed");
    }

    ServerRun run;
    const auto remaining = [&] {
        return std::max<long long>(
            0, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
    };
    size_t written = 0;
    int inFd = toChild[1];
    if (input.empty()) {
        close(inFd);
        inFd = -1;
    }
    for (;;) {
        pollfd fds[2] = {{fromChild[0], POLLIN, 0}, {inFd, POLLOUT, 0}};
        const long long wait = remaining();
        if (wait == 0) break;
        const int ready = poll(fds, inFd >= 0 ? 2 : 1, static_cast<int>(wait));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        if (inFd >= 0 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
            const ssize_t n = write(inFd, input.data() + written, std::min<size_t>(input.size() - written, 4096));
            if (n > 0) written += static_cast<size_t>(n);
            if (n < 0 || written == input.size()) {
                close(inFd);
                inFd = -1;
            }
        }
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            char buffer[4096];
            const ssize_t n = read(fromChild[0], buffer, sizeof buffer);
            if (n <= 0) break;
            run.output.append(buffer, static_cast<size_t>(n));
        }
    }
    if (inFd >= 0) close(inFd);
    close(fromChild[0]);

    int waitStatus = 0;
    while (waitpid(pid, &waitStatus, WNOHANG) == 0) {
        if (remaining() == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &waitStatus, 0);
            run.timedOut = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    run.status = detail::exitStatus(waitStatus);
    std::rewind(errors);
    for (int c = std::getc(errors); c != EOF; c = std::getc(errors)) run.errors += static_cast<char>(c);
    std::fclose(errors);
    return run;
}

}  // namespace server_test
