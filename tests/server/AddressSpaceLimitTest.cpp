// The server under a limit of address space, as under `ulimit -v`, with
// inputs too large for a session file. Release builds only: see
// kAddressSpaceLimitsWork.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/server/ServerProcess.h"

namespace {

std::string exampleModel() {
    std::ifstream in(std::string(ZELKOR_EXAMPLES_DIR) + "/delayed_step.xml", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

const char kOutOfMemory[] = "error\nOut of memory. See \nthe README of the ZELKOR server\nfor more information.\n.\n";

TEST(AddressSpaceLimit, APropertyTooLargeToScanIsOutOfMemoryAndTheNextOneIsChecked) {
    if (!server_test::kAddressSpaceLimitsWork) GTEST_SKIP() << server_test::kNoAddressSpaceLimits;
    // 60 MiB of blanks in a property, under 200 MiB: the text is read and
    // copied, but the scanner's own copy of it finds no room.
    constexpr size_t kBlanks = 60u << 20;
    const std::string model = "newXMLSystem2\n" + exampleModel() + ".\n";
    const std::string small = "modelCheck\nE<> P.B\n.\n";
    const std::string large = "modelCheck\nE<> P.B" + std::string(kBlanks, ' ') + "\n.\n";
    const std::string loaded = server_test::runServer(ZELKOR_SERVER_PATH, model).output;
    const std::string checked = server_test::runServer(ZELKOR_SERVER_PATH, model + small).output.substr(loaded.size());

    const server_test::ServerRun run = server_test::runServer(ZELKOR_SERVER_PATH, model + large + small, {},
                                                              server_test::kServerTimeLimit, rlim_t{200} << 20);
    EXPECT_EQ(run.output, loaded + kOutOfMemory + checked);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.errors, "");
}

}  // namespace
