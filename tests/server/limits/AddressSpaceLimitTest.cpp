// The server under a limit of address space, as under `ulimit -v`, with
// inputs too large for a session file. Builds without the sanitizers only:
// see kAddressSpaceLimitsWork.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/server/ServerProcess.h"
#include "tests/server/WholeFile.h"

namespace {

std::string exampleModel() {
    return server_test::readWholeFile(std::string(ZELKOR_EXAMPLES_DIR) + "/delayed_step.xml");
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

size_t occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

// S selects one of 200,000 values for v in A and goes on to B when v is 7;
// w only makes every state large. Compiling it takes most of the address
// space the next test gives the server, and the transitions of A, like a
// search from A, need more than is left.
std::string selectingModel() {
    return "<nta><declaration>clock x; int[0,199999] v; int w[64];</declaration>"
           "<template><name>T</name>"
           "<location id=\"a\"><name>A</name></location><location id=\"b\"><name>B</name></location>"
           "<init ref=\"a\"/>"
           "<transition><source ref=\"a\"/><target ref=\"a\"/>"
           "<label kind=\"select\">k : int[0,199999]</label><label kind=\"assignment\">v = k, x = 0</label>"
           "</transition>"
           "<transition><source ref=\"a\"/><target ref=\"b\"/><label kind=\"guard\">v == 7</label></transition>"
           "</template><system>S = T(); system S;</system></nta>\n";
}

// A state of the selecting model: S in `location`, any clock value, v as
// given and every w zero.
std::string selectingState(int location, int v) {
    std::string state = std::to_string(location) + "\n.\n.\n" + std::to_string(v) + "\n";
    for (int index = 0; index < 64; ++index) state += "0\n";
    return state + ".\n";
}

TEST(AddressSpaceLimit, RoundsOfRunningOutOfMemoryLeaveEverySmallCommandItsAnswer) {
    if (!server_test::kAddressSpaceLimitsWork) GTEST_SKIP() << server_test::kNoAddressSpaceLimits;
    // Between what the model's compilation needs and what a search of it
    // needs, with room to spare on either side.
    constexpr rlim_t kLimit = rlim_t{220000} << 10;
    constexpr int kRounds = 8;
    const std::string greeting = "ok\n.\n";
    const std::string load = "newXMLSystem2\n" + selectingModel() + ".\n";
    // Each round: the transitions of A and a search from A run out of
    // memory; the transitions of B, a start state (which compiles the model
    // anew) and the initial state are small.
    const std::string round = "getTransitions\n" + selectingState(0, 0) + "getTransitions\n" + selectingState(1, 0) +
                              "startState\n" + selectingState(0, 7) + "modelCheck\nE<> S.B\n.\n" +
                              "getInitialState\n";

    const std::string loaded = server_test::runServer(ZELKOR_SERVER_PATH, load, {}, server_test::kServerTimeLimit,
                                                      kLimit).output;
    const server_test::ServerRun fresh =
        server_test::runServer(ZELKOR_SERVER_PATH, load + round, {}, server_test::kServerTimeLimit, kLimit);
    ASSERT_EQ(fresh.output.substr(0, loaded.size()), loaded);
    ASSERT_EQ(loaded.substr(0, greeting.size()), greeting);
    const std::string answers = fresh.output.substr(loaded.size());
    // The limit is as meant: out of memory in the transitions of A and in
    // the search, right after the start state's "ok"; nowhere else.
    ASSERT_EQ(answers.substr(0, sizeof kOutOfMemory - 1), kOutOfMemory) << answers;
    ASSERT_NE(answers.find("ok\n.\n" + std::string(kOutOfMemory)), std::string::npos) << answers;
    ASSERT_EQ(occurrences(answers, kOutOfMemory), 2) << answers;

    // Then the same model again: a fresh load answers as the first.
    std::string input = load;
    std::string expected = loaded;
    for (int index = 0; index < kRounds; ++index) {
        input += round;
        expected += answers;
    }
    input += load;
    expected += loaded.substr(greeting.size());
    // Every round takes seconds; the time limit only ends a server that hangs.
    const server_test::ServerRun run =
        server_test::runServer(ZELKOR_SERVER_PATH, input, {}, std::chrono::minutes(10), kLimit);
    EXPECT_EQ(run.output, expected);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.errors, "");
}

}  // namespace
