// The driver of the protocol sessions: settings added to the server's
// environment, and a process that does not end within its limit.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/server/ServerProcess.h"


namespace {

// A shell stands in for the server: it reads its commands from the input.
const char* const kShell = "/bin/sh";

TEST(ServerProcess, SettingsJoinTheEnvironmentAndReplaceVariablesOfTheirName) {
    setenv("ZELKOR_DRIVER_REPLACED", "before", 1);
    const server_test::ServerRun run = server_test::runServer(
        kShell,
        "echo \"[${ZELKOR_DRIVER_EMPTY-unset}] [$ZELKOR_DRIVER_REPLACED]\"\n"
        "env | grep -c '^ZELKOR_DRIVER_REPLACED='\n",
        {"ZELKOR_DRIVER_EMPTY=", "ZELKOR_DRIVER_REPLACED=after"});
    unsetenv("ZELKOR_DRIVER_REPLACED");
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.output, "[] [after]\n1\n");
    EXPECT_EQ(run.status, 0);
}

// The limit leaves a loaded machine time to start the shell and let it write
// its line; the sleep still runs far past it.
TEST(ServerProcess, AProcessStillRunningAtTheLimitIsKilled) {
    const server_test::ServerRun run =
        server_test::runServer(kShell, "echo started\nexec sleep 30\n", {}, std::chrono::seconds(3));
    EXPECT_TRUE(run.timedOut);
    EXPECT_EQ(run.output, "started\n");
    EXPECT_EQ(run.status, 128 + SIGKILL);
}

TEST(ServerProcess, EnvironmentFileHoldsOneSettingPerLine) {
    const std::filesystem::path path = std::filesystem::temp_directory_path() / ("zelkor-driver-test-" + std::to_string(getpid()) + ".env");
    {
        std::ofstream out(path, std::ios::binary);
        out << "ZELKOR_A=1\nZELKOR_B=\n\nZELKOR_C=x=y\r\n";
    }
    EXPECT_EQ(server_test::readEnvironmentFile(path),
              (std::vector<std::string>{"ZELKOR_A=1", "ZELKOR_B=", "ZELKOR_C=x=y"}));
    {
        std::ofstream out(path, std::ios::binary);
        out << "ZELKOR_A\n";
    }
    EXPECT_THROW(server_test::readEnvironmentFile(path), std::runtime_error);
    std::filesystem::remove(path);
}

}  // namespace
