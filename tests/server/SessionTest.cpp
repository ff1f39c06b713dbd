// Runs the protocol sessions of sessions/: each NAME.in is sent to a fresh
// server process, whose whole output must equal NAME.out byte for byte and
// whose exit status must equal NAME.status (0 when that file is absent).
// NAME.env, when present, adds its VARIABLE=VALUE lines to the server's
// environment; NAME.limit, when present, holds the MiB of address space the
// server runs with (RLIMIT_AS, as under `ulimit -v`). A server that has not ended within the time limit of
// ServerProcess.h is killed and fails its session, and so does one that
// writes anything to standard error.
// In NAME.out the tokens ${RELEASE}, ${MONTH} and ${YEAR} stand for the
// version texts of this build, as they travel in a text field (dots doubled).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/Version.h"
#include "tests/server/ServerProcess.h"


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
    rlim_t addressSpace = 0;
    if (fs::exists(base.string() + ".limit")) {
        if (!server_test::kAddressSpaceLimitsWork) GTEST_SKIP() << server_test::kNoAddressSpaceLimits;
        addressSpace = static_cast<rlim_t>(std::stoll(readFile(base.string() + ".limit"))) << 20;
    }
    std::string expected = readFile(base.string() + ".out");
    std::string release = base::kReleaseText;
    replaceAll(release, ".", "..");
    replaceAll(expected, "${RELEASE}", release);
    replaceAll(expected, "${MONTH}", base::buildMonth());
    replaceAll(expected, "${YEAR}", base::buildYear());
    int expectedStatus = 0;
    if (fs::exists(base.string() + ".status")) expectedStatus = std::stoi(readFile(base.string() + ".status"));

    std::vector<std::string> settings;
    if (fs::exists(base.string() + ".env")) settings = server_test::readEnvironmentFile(base.string() + ".env");

    server_test::ServerRun result = server_test::runServer(ZELKOR_SERVER_PATH, readFile(base.string() + ".in"),
                                                           settings, server_test::kServerTimeLimit, addressSpace);
    EXPECT_FALSE(result.timedOut) << "the server had not ended after " << server_test::kServerTimeLimit.count()
                                  << " s and was killed";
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
