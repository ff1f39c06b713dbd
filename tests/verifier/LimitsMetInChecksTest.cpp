// A limit of the zone library met anywhere in a check, as the library's own
// BoundOverflow that no step of a run wraps, answers M, as the runtime
// model's ClockBoundsTooLarge does where the check answers nothing else, and
// the checker goes on: the next checks of the same checker answer as fresh
// ones. No small model meets such a
// limit for certain, so the replays of a deadlock check's choice of
// crossings throw it (ReplacedReplays).
#include <gtest/gtest.h>

#include <string>

#include "CheckerFixture.h"
#include "ReplacedReplays.h"
#include "verifier/FindReplay.h"
#include "zones/BoundOverflow.h"

namespace {

// P: A -> B on x >= 2, resetting y; in B y <= 3 and the edge back to A has
// x <= 3, so the widened zone of B holds x > 3, deadlocked where no run
// is: a deadlock check replays its finds to choose crossings.
const char* const kDocument =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<nta>\n<declaration>clock x, y;</declaration>\n"
    "<template>\n<name>P</name>\n<location id=\"a\"><name>A</name></location>\n"
    "<location id=\"b\"><name>B</name><label kind=\"invariant\">y &lt;= 3</label></location>\n"
    "<init ref=\"a\"/>\n<transition><source ref=\"a\"/><target ref=\"b\"/>"
    "<label kind=\"assignment\">x = 0, y = 0</label></transition>\n"
    "<transition><source ref=\"b\"/><target ref=\"a\"/><label kind=\"guard\">x &lt;= 3</label></transition>\n"
    "</template>\n<system>system P;</system>\n</nta>\n";

template <class Failure>
verifier::Reach failing(const verifier::Reach&) {
    verifiertest::countReplacedReplay();
    throw Failure();
}

TEST(LimitsMetInChecks, ARawBoundOverflowAnswersMaybeAndTheCheckerGoesOn) {
    const std::string checked[] = {"E<> P.B && deadlock", "A[] not (P.B && deadlock)"};
    for (const int trace : {0, verifier::kShortestTrace, verifier::kFastestTrace}) {
        verifier::Options options = verifiertest::builtInOptions();
        options.trace = trace;
        verifiertest::CheckedModel model(kDocument, options);
        for (const std::string& property : checked) {
            SCOPED_TRACE("trace " + std::to_string(trace) + ": " + property);
            {
                const verifiertest::ReplacedReplays replaced(failing<zones::BoundOverflow>);
                std::string verdict;
                ASSERT_NO_THROW(verdict = model.check(property));
                EXPECT_GT(verifiertest::replacedReplays, 0);
                EXPECT_EQ(verdict, "M");
            }
            EXPECT_EQ(model.check("E<> P.B"), "T");
            EXPECT_EQ(model.check(property), property[0] == 'E' ? "F" : "T");
        }
    }
}

}  // namespace
