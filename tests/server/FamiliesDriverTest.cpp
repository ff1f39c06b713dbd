// Runs the families driver once per family at a small size, with and
// without deadlock freedom beside each family's property, and the load
// shape of constants at size 100, as a child process like the server: the
// verdicts must be the proved ones and every column a run fills must be
// there. Times and figures are never judged. The driver is built whenever
// the tests are.
#include <gtest/gtest.h>

#include <map>
#include <utility>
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
    kDeadlockToPlain,
    kRounds,
    kCpuSeconds,
    kColumns
};

std::string familyArguments(const std::vector<std::string>& names) {
    std::string arguments;
    for (const std::string& name : names) arguments += "--family " + name + " ";
    return arguments;
}

// Every column of a search filled.
void expectSearchColumns(const std::vector<std::string>& row) {
    for (Column filled : {kFamily, kOptions, kProperty, kVisited, kStored, kSeconds, kStatesPerSecond, kPeak,
                          kBytesPerStored, kAllocationsPerVisited, kLines, kCpuSeconds})
        EXPECT_NE(row[filled], "") << row[kFamily] << " column " << filled;
}

// Runs the families of `names` at one size and checks that every row has
// the proved verdict and fills every column of a search; `rows` is the
// number of properties checked over the families.
void expectProvedVerdicts(const std::vector<std::string>& names, const std::string& size, std::size_t rows) {
    int status = -1;
    const auto table = runDriver(familyArguments(names) + "--size " + size, status);
    ASSERT_EQ(table.size(), rows);
    for (const auto& row : table) {
        ASSERT_EQ(row.size(), size_t{kColumns});
        EXPECT_EQ(row[kSize], size);
        EXPECT_EQ(row[kVerdict], "T") << row[kFamily] << " " << row[kProperty];
        expectSearchColumns(row);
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
    expectProvedVerdicts({"philosophers", "parallel", "corsso", "critical", "fddi", "fddi-trt", "traingate-classic",
                          "leader", "parallel-join", "firealarm"},
                         "3", 10);
}

// The random network's size is its clock count; 28 clocks make one of the
// smallest state spaces of the family.
TEST(FamiliesDriver, RandomNetworkGetsItsProvedVerdict) { expectProvedVerdicts({"random"}, "28", 1); }

// Whether each family can reach a deadlock, as its model shows: the sweep's
// counters fill up under an invariant, the leader and the joined processes
// end where nothing moves; every other family always has an edge to take.
const std::map<std::string, std::string> kDeadlockFreedom = {
    {"mutex", "T"},       {"bus", "T"},           {"traingate", "T"},         {"sweep", "F"},
    {"fischer", "T"},     {"philosophers", "T"},  {"parallel", "T"},          {"corsso", "T"},
    {"critical", "T"},    {"fddi", "T"},          {"fddi-trt", "T"},          {"traingate-classic", "T"},
    {"leader", "F"},      {"parallel-join", "F"}, {"firealarm", "T"},         {"random", "T"},
};

// With --deadlock each size checks `A[] not deadlock` after the family's
// own property and gives its time over the plain one's; the mutual
// exclusion, which checks it among its own properties, gets no second row.
void expectDeadlockRows(const std::vector<std::string>& names, const std::string& size) {
    int status = -1;
    const auto table = runDriver(familyArguments(names) + "--deadlock --size " + size, status);
    ASSERT_EQ(table.size(), 2 * names.size());
    for (size_t i = 0; i < table.size(); i += 2) {
        const auto& plain = table[i];
        const auto& deadlock = table[i + 1];
        ASSERT_EQ(plain.size(), size_t{kColumns});
        ASSERT_EQ(deadlock.size(), size_t{kColumns});
        EXPECT_EQ(deadlock[kFamily], plain[kFamily]);
        EXPECT_EQ(deadlock[kSize], size);
        EXPECT_NE(plain[kProperty], "A[] not deadlock");
        EXPECT_EQ(plain[kDeadlockToPlain], "") << plain[kFamily];
        EXPECT_EQ(deadlock[kProperty], "A[] not deadlock");
        EXPECT_EQ(deadlock[kVerdict], kDeadlockFreedom.at(deadlock[kFamily])) << deadlock[kFamily];
        expectSearchColumns(deadlock);
        EXPECT_NE(deadlock[kDeadlockToPlain], "") << deadlock[kFamily];
        EXPECT_EQ(plain[kRounds], "") << plain[kFamily];
    }
    EXPECT_EQ(status, 0);
}

TEST(FamiliesDriver, DeadlockFreedomIsCheckedBesideEveryFamily) {
    expectDeadlockRows({"mutex", "bus", "traingate", "sweep", "fischer", "philosophers", "parallel", "corsso",
                        "critical", "fddi", "fddi-trt", "traingate-classic", "leader", "parallel-join", "firealarm"},
                       "3");
    expectDeadlockRows({"random"}, "28");
}

// Each network of random-wide has a verdict of its own; the plain property
// holds in none. Network 66 is free of deadlock where its plain zones invent
// one, network 30 reaches one where they invent another first: the driver
// checks both against the family's letters.
TEST(FamiliesDriver, RandomWideNetworksGetTheirOwnDeadlockVerdicts) {
    for (const auto& [size, deadlockFree] : {std::pair{"66", "T"}, std::pair{"30", "F"}}) {
        int status = -1;
        const auto table = runDriver(std::string("--family random-wide --deadlock --size ") + size, status);
        ASSERT_EQ(table.size(), 2u);
        EXPECT_EQ(table[0][kProperty], "E<> P0.L0 and P0.L1");
        EXPECT_EQ(table[0][kVerdict], "F");
        EXPECT_EQ(table[1][kProperty], "A[] not deadlock");
        EXPECT_EQ(table[1][kVerdict], deadlockFree) << size;
        expectSearchColumns(table[1]);
        EXPECT_EQ(status, 0);
    }
}

// The families whose plain zones invent a deadlock in every process, at a
// small size, with the exact search at once beside the check: each
// deadlock row says how many rounds it searched over the plain zones, and
// the row of the model that compares clocks none, as it searched exact
// zones alone.
TEST(FamiliesDriver, InventedDeadlockFamiliesShowTheirRoundsBesideTheExactSearch) {
    int status = -1;
    const auto table =
        runDriver("--family turns --family turns-open --family turns-apart --family fddi-ring --deadlock --exact "
                  "--size 4",
                  status);
    const std::map<std::string, std::string> plainVerdict = {
        {"turns", "F"}, {"turns-open", "F"}, {"turns-apart", "F"}, {"fddi-ring", "T"}};
    const std::map<std::string, std::string> deadlockFreedom = {
        {"turns", "T"}, {"turns-open", "F"}, {"turns-apart", "T"}, {"fddi-ring", "T"}};
    ASSERT_EQ(table.size(), 12u);
    for (size_t i = 0; i < table.size(); i += 3) {
        const std::string& family = table[i][kFamily];
        for (size_t k = 0; k < 3; ++k) ASSERT_EQ(table[i + k].size(), size_t{kColumns}) << family;
        const auto& plain = table[i];
        const auto& deadlock = table[i + 1];
        const auto& exact = table[i + 2];
        EXPECT_EQ(plain[kVerdict], plainVerdict.at(family));
        EXPECT_EQ(plain[kRounds], "") << family;
        for (const auto* row : {&deadlock, &exact}) {
            EXPECT_EQ((*row)[kFamily], family);
            EXPECT_EQ((*row)[kProperty], "A[] not deadlock");
            EXPECT_EQ((*row)[kVerdict], deadlockFreedom.at(family)) << family;
            expectSearchColumns(*row);
            EXPECT_NE((*row)[kDeadlockToPlain], "") << family;
        }
        EXPECT_EQ(deadlock[kOptions], "built-in");
        EXPECT_EQ(exact[kOptions], "built-in exact-search");
        EXPECT_NE(deadlock[kRounds], "") << family;
        EXPECT_EQ(exact[kRounds], "") << family;
    }
    EXPECT_EQ(status, 0);
}

// Both steps are timed: "loaded" is said of a document that newXMLSystem2
// installed, and a document that did not load leaves its column empty, gets
// its own verdict and makes the driver exit with status 1.
TEST(FamiliesDriver, LoadShapeOfConstantsIsTimedPerThousandLines) {
    int status = -1;
    const auto rows = runDriver("--load constants --size 100", status);
    ASSERT_EQ(rows.size(), 1u);
    ASSERT_EQ(rows[0].size(), size_t{kColumns});
    EXPECT_EQ(rows[0][kFamily], "load-constants");
    EXPECT_EQ(rows[0][kVerdict], "loaded");
    for (Column filled : {kSeconds, kPeak, kLines, kSyntaxCheck, kLoad}) EXPECT_NE(rows[0][filled], "") << filled;
    EXPECT_EQ(status, 0);
}

}  // namespace
