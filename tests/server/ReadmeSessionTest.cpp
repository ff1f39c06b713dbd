// Replays the first session of README.md: the shell command of the block
// marked "session input" must make the server answer exactly the block
// marked "session replies", so the README cannot drift from the server.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/server/Corpus.h"
#include "tests/server/ServerProcess.h"

namespace {

// The fenced block that follows the first line holding `marker`, without
// its fences; empty when there is none.
std::string blockAfter(const std::string& text, const std::string& marker) {
    const size_t at = text.find(marker);
    if (at == std::string::npos) return "";
    const size_t fence = text.find("```", at);
    const size_t start = text.find('\n', fence);
    const size_t end = text.find("\n```", start);
    if (fence == std::string::npos || start == std::string::npos || end == std::string::npos) return "";
    return text.substr(start + 1, end - start);
}

void replaceAll(std::string& text, const std::string& what, const std::string& with) {
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

TEST(Readme, FirstSessionGetsTheRepliesItShows) {
    const std::string readme = server_test::readWholeFile(std::filesystem::path(ZELKOR_SOURCE_DIR) / "README.md");
    std::string command = blockAfter(readme, "<!-- session input");
    const std::string replies = blockAfter(readme, "<!-- session replies");
    ASSERT_NE(command.find("build/release/server/zelkor-server"), std::string::npos) << command;
    ASSERT_FALSE(replies.empty());
    // The server of this build stands in for the one the run command builds.
    replaceAll(command, "build/release/server/zelkor-server", std::string("'") + ZELKOR_SERVER_PATH + "'");
    const std::string script = std::string("set -e\ncd '") + ZELKOR_SOURCE_DIR + "'\n" + command;

    const server_test::ServerRun run = server_test::runServer("/bin/bash", script);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(run.output, replies);
}

}  // namespace
