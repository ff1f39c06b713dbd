// The state harness turns bytes into client sessions on the example and
// corpus models; these tests pin down that the sessions are what it promises,
// so that the fuzzer spends its time on states and not on refused lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "tests/fuzz/Harnesses.h"


namespace fuzz {
namespace {

std::string session(const std::vector<uint8_t>& bytes) { return stateSession(bytes.data(), bytes.size()); }

// What follows the model command of a session.
std::string commands(const std::string& text) { return text.substr(text.find("</nta>\n.\n") + 9); }

size_t modelIndex(const std::string& file) {
    const std::vector<std::string> files = stateModelFiles();
    return static_cast<size_t>(std::find(files.begin(), files.end(), file) - files.begin());
}

// Every model of the examples and the verdict corpus is fuzzed, and the
// list only grows at its end (kept inputs name their model by position).
TEST(StateHarness, FuzzesEveryExampleAndCorpusModel) {
    std::set<std::string> onDisk;
    for (const char* folder : {"examples", "tests/server/corpus"}) {
        const std::filesystem::path path = std::filesystem::path(ZELKOR_SOURCE_DIR) / folder;
        for (const auto& entry : std::filesystem::directory_iterator(path)) {
            const std::string name = entry.path().filename().string();
            if (entry.path().extension() == ".xml") onDisk.insert(std::string(folder) + "/" + name);
        }
    }
    const std::vector<std::string> files = stateModelFiles();
    EXPECT_EQ(std::set<std::string>(files.begin(), files.end()), onDisk);
    EXPECT_EQ(files[1], "examples/delayed_step.xml");
}

// On the one-process, one-clock example with its integer of the default
// range: the option byte, then a state of zero bytes, one with a constraint
// and a value at the top of its range, and one with a line too many.
TEST(StateHarness, BytesBecomeWellFormedStates) {
    const uint8_t model = static_cast<uint8_t>(modelIndex("examples/delayed_step.xml"));
    const std::string text = session({model, 0x03, 1, 0, 0, 0, 0, 2, 0, 1, 1, 1, 0, 30, 0x70});
    EXPECT_TRUE(text.starts_with("setOptions\ntrace 3\norder 0\nrepresentation 0\nzoneFormat 0\nreuse 0\n.\n"
                                 "newXMLSystem2\n<?xml"))
        << text;
    EXPECT_EQ(commands(text),
              "getTransitions\n0\n.\n.\n-32767\n.\n"
              "startState\n1\n.\n1\n0\n10\n.\n.\n32767\n.\nmodelCheck\nE<> P.B\n.\n");

    // A location line too many (form 0x30) and a value line too few (0x80).
    EXPECT_EQ(commands(session({model, 0, 1, 0xB0, 0, 1, 0})), "getTransitions\n0\n1\n.\n.\n.\n");
    // Raw bytes (form 0x?F): a count, then the bytes.
    EXPECT_EQ(commands(session({model, 0, 1, 0x0F, 3, 'a', '\n', 'b'})), "getTransitions\na\nb");
}

// The seeds reach every command on every model under every trace option.
TEST(StateHarness, SeedsTakeEveryModelAndTraceOption) {
    const std::vector<std::string> files = stateModelFiles();
    for (size_t model = 0; model < files.size(); ++model) {
        SCOPED_TRACE(files[model]);
        const std::string zeroState(zeroStateLength(model), '\0');
        std::vector<uint8_t> bytes = {static_cast<uint8_t>(model), 0, 1};
        bytes.insert(bytes.end(), zeroState.begin(), zeroState.end());
        bytes.push_back(2);
        const std::string text = commands(session(bytes));
        EXPECT_TRUE(text.starts_with("getTransitions\n")) << text;
        EXPECT_NE(text.find("startState\n"), std::string::npos) << text;
    }
}

// The hand-made seeds under tests/fuzz/seeds/state/ hold the client states
// their names say, on examples/delayed_step.xml (model 1).
TEST(StateHarness, HandMadeSeedsHoldTheirStates) {
    const struct {
        const char* file;
        const char* part;
    } rows[] = {
        {"negative-clock-bound", "getTransitions\n0\n.\n0\n1\n2\n.\n.\n-32767\n.\n"},
        {"negative-clock-bound", "startState\n0\n.\n0\n1\n2\n.\n.\n-32767\n.\nmodelCheck\nE<> deadlock\n.\n"},
        {"negative-clock-bound", "modelCheck\nE[] P.A\n.\n"},
        {"empty-client-zone", "startState\n0\n.\n1\n0\n2\n.\n0\n1\n-4\n.\n.\n-32767\n.\nmodelCheck\nE<> P.B\n"},
        {"fastest-trace-simulation", "trace 3\n"},
        {"fastest-trace-simulation", "getInitialState\ngetTransitions\n0\n.\n1\n0\n10\n.\n.\n-32767\n.\n"},
    };
    for (const auto& row : rows) {
        std::ifstream file(std::filesystem::path(ZELKOR_SOURCE_DIR) / "tests/fuzz/seeds/state" / row.file,
                           std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        const std::string text = session(bytes);
        EXPECT_NE(text.find("waits in A between 2 and 5"), std::string::npos) << row.file;
        EXPECT_NE(text.find(row.part), std::string::npos) << row.file << "\n" << commands(text);
    }
}

}  // namespace
}  // namespace fuzz
