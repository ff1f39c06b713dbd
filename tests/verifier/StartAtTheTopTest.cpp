// Checks from a client's start state near the top of the clock range, in
// models that compare clock differences. A start the invariants empty has no
// run, whatever its bounds. Where the constants of the model and the
// property lie far below the start's bounds, the verdict is the exact one,
// the same as from bounds like 2000, for every kind of property and every
// trace option (a fastest trace is refused for clock differences). Where a
// search does meet the top, only the start's valuations within its
// invariants may decide the verdict.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "CheckerFixture.h"

namespace {

using verifiertest::CheckedModel;
using verifiertest::StartState;

// x >= c for clock 1, as a client writes it (0 - x <= -c).
StartState xAtLeast(int32_t c) { return StartState{{0}, {{0, 1, zones::nonStrictBound(-c)}}, {}}; }

// Clocks x, y; P: A, with the invariant given (none when empty), and a
// self-loop on A guarded y - x < 2.
std::string loopDocument(const std::string& invariant) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<nta>\n<declaration>clock x, y;</declaration>\n"
           "<template>\n<name>P</name>\n<location id=\"a\"><name>A</name>" +
           (invariant.empty() ? std::string() : "<label kind=\"invariant\">" + invariant + "</label>") +
           "</location>\n<init ref=\"a\"/>\n"
           "<transition><source ref=\"a\"/><target ref=\"a\"/><label kind=\"guard\">y - x &lt; 2</label></transition>\n"
           "</template>\n<system>system P;</system>\n</nta>\n";
}

struct Expected {
    const char* property;
    const char* verdict;
};

// Checks every property under traces 0 to 2 from each start.
void expectFromEach(const std::string& document, const std::vector<int32_t>& starts,
                    const std::vector<Expected>& expected) {
    for (int trace = 0; trace <= 2; ++trace) {
        verifier::Options options = verifiertest::builtInOptions();
        options.trace = trace;
        CheckedModel model(document, options);
        for (const int32_t c : starts) {
            model.startFrom(xAtLeast(c));
            for (const Expected& row : expected)
                EXPECT_EQ(model.check(row.property), row.verdict)
                    << row.property << " from x >= " << c << " under trace " << trace;
        }
    }
}

TEST(StartAtTheTop, AStartTheInvariantsEmptyHasNoRun) {
    expectFromEach(loopDocument("x &lt;= 1"), {5, 1073741820, 1073741822},
                   {{"E<> true", "F"},
                    {"A[] false", "T"},
                    {"E<> false", "F"},
                    {"A[] true", "T"},
                    {"E[] true", "F"},
                    {"A<> false", "T"},
                    {"P.A --> false", "T"}});
}

TEST(StartAtTheTop, ConstantsFarBelowTheStartGiveTheExactVerdict) {
    // x is never reset: from the start every state has x > 3 and none
    // x < 1; the loop keeps y - x < 2 going, or time passes for ever.
    expectFromEach(loopDocument(""), {2000, 1073741821, 1073741822},
                   {{"A<> x > 3", "T"},
                    {"E<> false", "F"},
                    {"A[] true", "T"},
                    {"E[] true", "T"},
                    {"A<> false", "F"},
                    {"E[] x > 3", "T"},
                    {"E<> true", "T"},
                    {"A[] false", "F"},
                    {"E<> y - x >= 2", "T"},
                    {"A[] y - x < 2", "F"},
                    {"E[] y - x < 2", "T"},
                    {"P.A --> x < 1", "F"},
                    {"y - x >= 2 --> x > 5", "T"}});
}

// Clocks x, y, z; P: A (z <= 1) -> B (z <= 1) on x - y >= 2^29 - 1,
// y - z >= 2^29 - 1 and z == 1. From x - y <= 2^29 - 1, y <= 2^29 - 1 the
// step is taken at x = 2^30 - 1, past the range, and the search meets it:
// the verdict is M unless the start's valuations decide. Those with z > 1
// lie outside A's invariant and are no state of the model: every state has
// z <= 1, so neither may answer A[] z <= 1 with F nor E<> z > 1 with T.
TEST(StartAtTheTop, PastTheRangeOnlyValuationsWithinTheInvariantsDecide) {
    const std::string document =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<nta>\n<declaration>clock x, y, z;</declaration>\n"
        "<template>\n<name>P</name>\n"
        "<location id=\"a\"><name>A</name><label kind=\"invariant\">z &lt;= 1</label></location>\n"
        "<location id=\"b\"><name>B</name><label kind=\"invariant\">z &lt;= 1</label></location>\n<init ref=\"a\"/>\n"
        "<transition><source ref=\"a\"/><target ref=\"b\"/><label kind=\"guard\">x - y &gt;= 536870911 &amp;&amp; "
        "y - z &gt;= 536870911 &amp;&amp; z == 1</label></transition>\n"
        "</template>\n<system>system P;</system>\n</nta>\n";
    CheckedModel model(document, verifiertest::builtInOptions());
    model.startFrom(StartState{{0}, {{1, 2, zones::nonStrictBound(536870911)}, {2, 0, zones::nonStrictBound(536870911)}}, {}});
    const Expected rows[] = {
        {"A[] z <= 1", "M"},
        {"E<> z > 1", "M"},
        // The start's valuations within the invariant do decide these.
        {"E<> x > 536870911", "T"},
        {"A[] x <= 536870911", "F"},
        {"E<> P.B", "M"},
    };
    for (const Expected& row : rows) EXPECT_EQ(model.check(row.property), row.verdict) << row.property;
}

}  // namespace
