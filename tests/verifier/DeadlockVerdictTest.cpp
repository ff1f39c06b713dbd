// Verdicts of properties with `deadlock` do not depend on how the property
// is written down, on the order of the search or on the clock the fastest
// trace adds to every zone: every order of the atoms of a conjunction, and
// its negation under A[], under breadth first, depth first and random depth
// first search, and breadth first with the fastest trace.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "CheckerFixture.h"

using verifier::Options;
using verifiertest::builtInOptions;
using verifiertest::CheckedModel;

namespace {

std::string document(const std::string& declaration, const std::string& templates, const std::string& system) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<nta>\n<declaration>" + declaration + "</declaration>\n" +
           templates + "<system>" + system + "</system>\n</nta>\n";
}

// L0 without invariant -> L1 on x >= 3; L1 is a dead end. From L0 time
// always reaches the guard, so nothing there is deadlocked.
const std::string kGuardAhead = document(
    "clock x;",
    "<template><name>P</name>"
    "<location id=\"a\"><name>L0</name></location><location id=\"b\"><name>L1</name></location>"
    "<init ref=\"a\"/>"
    "<transition><source ref=\"a\"/><target ref=\"b\"/><label kind=\"guard\">x &gt;= 3</label></transition>"
    "</template>\n",
    "system P;");

// P: L0 -> L1 setting x = 3, or on y >= 2 setting x = 0, y = 2; L1 -> L2 on
// x > 4 resetting both. Q: L0 -> L1 on x >= 15 resetting x. With P and Q in
// L1 every valuation can wait for x > 4, so none is deadlocked; the zones
// stored there differ with the search order.
const std::string kTwoRoutes = document(
    "clock x, y;",
    "<template><name>PT</name>"
    "<location id=\"a\"><name>L0</name></location><location id=\"b\"><name>L1</name></location>"
    "<location id=\"c\"><name>L2</name></location><init ref=\"a\"/>"
    "<transition><source ref=\"a\"/><target ref=\"b\"/><label kind=\"assignment\">x = 3</label></transition>"
    "<transition><source ref=\"a\"/><target ref=\"b\"/><label kind=\"guard\">y &gt;= 2</label>"
    "<label kind=\"assignment\">x = 0, y = 2</label></transition>"
    "<transition><source ref=\"b\"/><target ref=\"c\"/><label kind=\"guard\">x &gt; 4</label>"
    "<label kind=\"assignment\">x = 0, y = 0</label></transition>"
    "</template>\n"
    "<template><name>QT</name>"
    "<location id=\"d\"><name>L0</name></location><location id=\"e\"><name>L1</name></location>"
    "<init ref=\"d\"/>"
    "<transition><source ref=\"d\"/><target ref=\"e\"/><label kind=\"guard\">x &gt;= 15</label>"
    "<label kind=\"assignment\">x = 0</label></transition>"
    "</template>\n",
    "P = PT(); Q = QT(); system P, Q;");

// L0 without invariant and a loop on x <= 3: the part x > 3 of its one
// zone is deadlocked, the part x <= 3 is not.
const std::string kGuardBehind = document(
    "clock x;",
    "<template><name>P</name>"
    "<location id=\"a\"><name>L0</name></location><init ref=\"a\"/>"
    "<transition><source ref=\"a\"/><target ref=\"a\"/><label kind=\"guard\">x &lt;= 3</label></transition>"
    "</template>\n",
    "system P;");

// A conjunction whose atoms are checked in every order.
struct Conjunction {
    const std::string* model;
    std::vector<std::string> atoms;
    bool reachable;
};

std::vector<std::vector<std::string>> everyOrder(std::vector<std::string> atoms) {
    std::sort(atoms.begin(), atoms.end());
    std::vector<std::vector<std::string>> orders;
    do orders.push_back(atoms);
    while (std::next_permutation(atoms.begin(), atoms.end()));
    return orders;
}

std::string joined(const std::vector<std::string>& atoms) {
    std::string text;
    for (const std::string& atom : atoms) text += (text.empty() ? "" : " && ") + atom;
    return text;
}

struct Setting {
    const char* label;
    int order;
    int trace;
};

const Setting kSettings[] = {
    {"breadth first", 0, 0},
    {"depth first", 1, 0},
    {"random depth first", 2, 0},
    {"fastest trace", 0, 3},
};

Options optionsOf(const Setting& setting) {
    Options options = builtInOptions();
    options.order = setting.order;
    options.trace = setting.trace;
    return options;
}

TEST(DeadlockVerdicts, ConjunctionsAgreeInEveryAtomOrderAndSearchOrder) {
    const std::vector<Conjunction> table = {
        {&kGuardAhead, {"P.L0", "x <= 2", "deadlock"}, false},
        {&kGuardAhead, {"x <= 2", "deadlock"}, false},
        {&kGuardAhead, {"x >= 3", "deadlock"}, true},
        {&kTwoRoutes, {"P.L1", "Q.L1", "y < 20", "deadlock"}, false},
        {&kTwoRoutes, {"P.L2", "x < 1", "deadlock"}, true},
        {&kGuardBehind, {"x <= 2", "deadlock"}, false},
        {&kGuardBehind, {"x > 3", "deadlock"}, true},
        {&kGuardBehind, {"x <= 2", "!deadlock"}, true},
        {&kGuardBehind, {"x > 3", "!deadlock"}, false},
        {&kGuardBehind, {"x >= 1", "x <= 5", "deadlock"}, true},
        {&kGuardBehind, {"x >= 1", "x <= 3", "deadlock"}, false},
        // Two atoms without a zone cut the state into parts together.
        {&kGuardBehind, {"deadlock", "!deadlock"}, false},
        {&kGuardBehind, {"x > 5", "deadlock", "deadlock"}, true},
    };
    for (const Setting& setting : kSettings) {
        for (const Conjunction& row : table) {
            CheckedModel model(*row.model, optionsOf(setting));
            for (const std::vector<std::string>& atoms : everyOrder(row.atoms)) {
                const std::string conjunction = joined(atoms);
                SCOPED_TRACE(std::string(setting.label) + ": " + conjunction);
                EXPECT_EQ(model.check("E<> " + conjunction), row.reachable ? "T" : "F");
                EXPECT_EQ(model.check("A[] !(" + conjunction + ")"), row.reachable ? "F" : "T");
            }
        }
    }
}

// A[] with implications and disjunctions, whose searched negations put the
// deadlock atoms among clock constraints in other ways.
TEST(DeadlockVerdicts, UniversalPropertiesAgreeUnderEverySearchOrder) {
    const std::vector<std::pair<std::string, std::string>> kGuardBehindVerdicts = {
        {"A[] deadlock imply x > 3", "T"},
        {"A[] (deadlock imply x > 4)", "F"},
        {"A[] x <= 3 imply !deadlock", "T"},
        {"A[] !deadlock || x > 3", "T"},
        {"A[] x > 3 || !deadlock", "T"},
        {"A[] x > 2 || !deadlock", "T"},
        {"A[] x < 3 || deadlock", "F"},
        {"A[] deadlock", "F"},
        {"E<> !deadlock", "T"},
        {"E<> (x <= 2 && deadlock) || (x > 3 && !deadlock)", "F"},
        {"E<> (deadlock && x <= 2) || (x >= 4 && deadlock)", "T"},
    };
    const std::vector<std::pair<std::string, std::string>> kGuardAheadVerdicts = {
        {"A[] P.L0 imply !deadlock", "T"},
        {"A[] (x <= 2 imply !deadlock)", "T"},
        {"A[] deadlock imply P.L1", "T"},
        {"E<> (x <= 2 && deadlock) || (P.L1 && x < 3)", "F"},
        {"E<> (x <= 2 && deadlock) || (P.L1 && deadlock)", "T"},
    };
    for (const Setting& setting : kSettings) {
        for (const auto& [model, verdicts] : {std::pair{&kGuardBehind, &kGuardBehindVerdicts},
                                               std::pair{&kGuardAhead, &kGuardAheadVerdicts}}) {
            CheckedModel checked(*model, optionsOf(setting));
            for (const auto& [property, verdict] : *verdicts)
                EXPECT_EQ(checked.check(property), verdict) << setting.label << ": " << property;
        }
    }
}

}  // namespace
