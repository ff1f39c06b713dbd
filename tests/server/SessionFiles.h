#pragma once

// The protocol sessions of tests/server/sessions: each NAME.in is sent to a fresh server
// process, whose whole output must equal NAME.out byte for byte and whose
// exit status must equal NAME.status (0 when that file is absent).
// NAME.env, when present, adds its VARIABLE=VALUE lines to the server's
// environment; NAME.limit, when present, holds the MiB of address space the
// server runs with (RLIMIT_AS, as under `ulimit -v`). A server that has not
// ended within the time limit of ServerProcess.h is killed and fails its
// session, and so does one that writes anything to standard error.
// In NAME.out the tokens ${RELEASE}, ${MONTH} and ${YEAR} stand for the
// version texts of this build, as they travel in a text field (dots doubled).
//
// The sessions with a limit run in a test binary of their own, built only
// where such a limit can work (see kAddressSpaceLimitsWork); the others run
// in every build.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "base/Version.h"
#include "tests/server/ServerProcess.h"
#include "tests/server/WholeFile.h"

namespace server_test {

namespace detail {

inline void replaceAll(std::string& text, const std::string& token, const std::string& value) {
    for (size_t at = text.find(token); at != std::string::npos; at = text.find(token, at + value.size())) {
        text.replace(at, token.size(), value);
    }
}

}  // namespace detail

// The names of the sessions in `folder`, sorted: those with a NAME.limit
// file when `withLimit`, the others otherwise.
inline std::vector<std::string> sessionNames(const std::filesystem::path& folder, bool withLimit) {
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() != ".in") continue;
        fs::path limit = entry.path();
        limit.replace_extension(".limit");
        if (fs::exists(limit) == withLimit) names.push_back(entry.path().stem().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Runs the session `name` of `folder` with the server at `serverPath` and
// checks the server's output, exit status and standard error against its
// files.
inline void checkSession(const std::string& serverPath, const std::filesystem::path& folder,
                         const std::string& name) {
    namespace fs = std::filesystem;
    const std::string base = (folder / name).string();
    rlim_t addressSpace = 0;
    if (fs::exists(base + ".limit")) {
        if (!kAddressSpaceLimitsWork) GTEST_SKIP() << kNoAddressSpaceLimits;
        addressSpace = static_cast<rlim_t>(std::stoll(readWholeFile(base + ".limit"))) << 20;
    }
    std::string expected = readWholeFile(base + ".out");
    std::string release = base::kReleaseText;
    detail::replaceAll(release, ".", "..");
    detail::replaceAll(expected, "${RELEASE}", release);
    detail::replaceAll(expected, "${MONTH}", base::buildMonth());
    detail::replaceAll(expected, "${YEAR}", base::buildYear());
    int expectedStatus = 0;
    if (fs::exists(base + ".status")) expectedStatus = std::stoi(readWholeFile(base + ".status"));

    std::vector<std::string> settings;
    if (fs::exists(base + ".env")) settings = readEnvironmentFile(base + ".env");

    ServerRun result = runServer(serverPath, readWholeFile(base + ".in"), settings, kServerTimeLimit, addressSpace);
    EXPECT_FALSE(result.timedOut) << "the server had not ended after " << kServerTimeLimit.count()
                                  << " s and was killed";
    EXPECT_EQ(result.output, expected);
    EXPECT_EQ(result.status, expectedStatus);
    EXPECT_EQ(result.errors, "");
}

// A session's name as part of a test name.
inline std::string sessionTestName(const testing::TestParamInfo<std::string>& info) {
    std::string name = info.param;
    std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
}

}  // namespace server_test
