// Runs the families driver once per family at a small size and the load
// shape of constants at size 100, as a child process like the server: the
// verdicts must be the proved ones and every column a run fills must be
// there. Times and figures are never judged. The driver is built whenever
// the tests are.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/server/ServerProcess.h"

namespace {

std::vector<std::string> csvFields(const std::string& line) {
    std::vector<std::string> fields;
    std::string field;
    bool quoted = false;
    for (char c : line) {
        if (c == '"') {
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            fields.push_back(field);
            field.clear();
        } else {
            field += c;
        }
    }
    fields.push_back(field);
    return fields;
}

// Runs the driver with `arguments` through a shell and returns its CSV lines
// after the header.
std::vector<std::vector<std::string>> runDriver(const std::string& arguments, int& status) {
    const server_test::ServerRun run =
        server_test::runServer("/bin/sh", std::string("exec '") + ZELKOR_FAMILIES_PATH + "' " + arguments + "\n");
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.errors, "");
    status = run.status;
    std::istringstream lines(run.output);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line.rfind("family,size,options,property,verdict,", 0), 0u) << line;
    std::vector<std::vector<std::string>> rows;
    while (std::getline(lines, line)) rows.push_back(csvFields(line));
    return rows;
}

enum Column {
    kFamily,
    kSize,
    kOptions,
    kProperty,
    kVerdict,
    kVisited,
    kStored,
    kSeconds,
    kStatesPerSecond,
    kPeak,
    kBytesPerStored,
    kAllocationsPerVisited,
    kLines,
    kSyntaxCheck,
    kLoad,
};

// Runs the families of `names` at one size and checks that every row has
// the proved verdict and fills every column of a search; `rows` is the
// number of properties checked over the families.
void expectProvedVerdicts(const std::vector<std::string>& names, const std::string& size, std::size_t rows) {
    std::string arguments;
    for (const std::string& name : names) arguments += "--family " + name + " ";
    int status = -1;
    const auto table = runDriver(arguments + "--size " + size, status);
    ASSERT_EQ(table.size(), rows);
    for (const auto& row : table) {
        ASSERT_EQ(row.size(), 15u);
        EXPECT_EQ(row[kSize], size);
        EXPECT_EQ(row[kVerdict], "T") << row[kFamily] << " " << row[kProperty];
        for (Column filled : {kFamily, kOptions, kProperty, kVisited, kStored, kSeconds, kStatesPerSecond, kPeak,
                              kBytesPerStored, kAllocationsPerVisited, kLines})
            EXPECT_NE(row[filled], "") << row[kFamily] << " column " << filled;
    }
    EXPECT_EQ(status, 0);
}

TEST(FamiliesDriver, EveryFamilyAtSizeTwoGetsItsProvedVerdicts) {
    // The mutual exclusion checks two properties.
    expectProvedVerdicts({"mutex", "bus", "traingate", "sweep", "fischer"}, "2", 6);
}

// The families of the literature at the smallest size at which every one
// has a process that does not take part in its property.
TEST(FamiliesDriver, ClassicFamiliesAtSizeThreeGetTheirProvedVerdicts) {
    expectProvedVerdicts({"philosophers", "parallel", "corsso", "critical", "fddi", "traingate-classic", "leader"}, "3",
                         7);
}

// Both steps are timed: "loaded" is said of a document that newXMLSystem2
// installed, and a document that did not load leaves its column empty, gets
// its own verdict and makes the driver exit with status 1.
TEST(FamiliesDriver, LoadShapeOfConstantsIsTimedPerThousandLines) {
    int status = -1;
    const auto rows = runDriver("--load constants --size 100", status);
    ASSERT_EQ(rows.size(), 1u);
    ASSERT_EQ(rows[0].size(), 15u);
    EXPECT_EQ(rows[0][kFamily], "load-constants");
    EXPECT_EQ(rows[0][kVerdict], "loaded");
    for (Column filled : {kSeconds, kPeak, kLines, kSyntaxCheck, kLoad}) EXPECT_NE(rows[0][filled], "") << filled;
    EXPECT_EQ(status, 0);
}

}  // namespace
