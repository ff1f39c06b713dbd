// Runs the protocol sessions of sessions/: each NAME.in is sent to a fresh
// server process, whose whole output must equal NAME.out byte for byte,
// whose exit status must equal NAME.status (0 when that file is absent) and
// which writes nothing to standard error.
// In NAME.out the tokens ${RELEASE}, ${MONTH} and ${YEAR} stand for the
// version texts of this build, as they travel in a text field (dots doubled).
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/Version.h"

namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void replaceAll(std::string& text, const std::string& token, const std::string& value) {
    for (size_t at = text.find(token); at != std::string::npos; at = text.find(token, at + value.size())) {
        text.replace(at, token.size(), value);
    }
}

struct RunResult {
    std::string output;
    int status;
    std::string errors;  // what the server wrote to standard error
};

// Starts the server, feeds it `input` while collecting its output, and waits for it.
RunResult runServer(const std::string& input) {
    // A server that stops reading early must not kill the driver.
    signal(SIGPIPE, SIG_IGN);
    int toChild[2], fromChild[2];
    if (pipe(toChild) != 0 || pipe(fromChild) != 0) throw std::runtime_error("pipe failed");
    FILE* errors = std::tmpfile();
    if (errors == nullptr) throw std::runtime_error("tmpfile failed");
    pid_t pid = fork();
    if (pid == 0) {
        dup2(toChild[0], STDIN_FILENO);
        dup2(fromChild[1], STDOUT_FILENO);
        dup2(fileno(errors), STDERR_FILENO);
        close(toChild[0]);
        close(toChild[1]);
        close(fromChild[0]);
        close(fromChild[1]);
        execl(ZELKOR_SERVER_PATH, ZELKOR_SERVER_PATH, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(toChild[0]);
    close(fromChild[1]);

    RunResult result{"", -1, ""};
    size_t written = 0;
    int inFd = toChild[1];
    if (input.empty()) {
        close(inFd);
        inFd = -1;
    }
    for (;;) {
        pollfd fds[2] = {{fromChild[0], POLLIN, 0}, {inFd, POLLOUT, 0}};
        int count = inFd >= 0 ? 2 : 1;
        if (poll(fds, count, 30000) <= 0) break;
        if (inFd >= 0 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
            ssize_t n = write(inFd, input.data() + written, std::min<size_t>(input.size() - written, 4096));
            if (n > 0) written += static_cast<size_t>(n);
            if (n < 0 || written == input.size()) {
                close(inFd);
                inFd = -1;
            }
        }
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            char buffer[4096];
            ssize_t n = read(fromChild[0], buffer, sizeof buffer);
            if (n <= 0) break;
            result.output.append(buffer, static_cast<size_t>(n));
        }
    }
    if (inFd >= 0) close(inFd);
    close(fromChild[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::rewind(errors);
    for (int c = std::getc(errors); c != EOF; c = std::getc(errors)) result.errors += static_cast<char>(c);
    std::fclose(errors);
    return result;
}

std::vector<std::string> sessionNames() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(ZELKOR_SESSIONS_DIR)) {
        if (entry.path().extension() == ".in") names.push_back(entry.path().stem().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

class Session : public testing::TestWithParam<std::string> {};

TEST_P(Session, RepliesByteForByte) {
    fs::path base = fs::path(ZELKOR_SESSIONS_DIR) / GetParam();
    std::string expected = readFile(base.string() + ".out");
    std::string release = base::kReleaseText;
    replaceAll(release, ".", "..");
    replaceAll(expected, "${RELEASE}", release);
    replaceAll(expected, "${MONTH}", base::buildMonth());
    replaceAll(expected, "${YEAR}", base::buildYear());
    int expectedStatus = 0;
    if (fs::exists(base.string() + ".status")) expectedStatus = std::stoi(readFile(base.string() + ".status"));

    RunResult result = runServer(readFile(base.string() + ".in"));
    EXPECT_EQ(result.output, expected);
    EXPECT_EQ(result.status, expectedStatus);
    EXPECT_EQ(result.errors, "");
}

std::string testName(const testing::TestParamInfo<std::string>& info) {
    std::string name = info.param;
    std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
}

INSTANTIATE_TEST_SUITE_P(Protocol, Session, testing::ValuesIn(sessionNames()), testName);

}  // namespace
