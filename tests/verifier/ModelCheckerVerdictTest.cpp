// Verdicts of the model checker on small compiled models, under every search
// option that changes how the verdict is reached or what it may claim.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "CheckerFixture.h"
#include "model/GlobalTables.h"
#include "verifier/SystemException.h"

using verifier::Options;
using verifiertest::builtInOptions;
using verifiertest::CheckedModel;
using verifiertest::evaluationFailureDocument;
using verifiertest::SmallDocument;

namespace {

using Verdicts = std::vector<std::pair<std::string, std::string>>;

// Every property of the table on one checker, in order (so that reuse,
// where it is set, is exercised between them).
void expectVerdicts(const std::string& document, const Options& options, const Verdicts& verdicts,
                    const std::string& label) {
    CheckedModel model(document, options);
    for (const auto& [property, verdict] : verdicts)
        EXPECT_EQ(model.check(property), verdict) << label << ": " << property;
}

const Verdicts kExactVerdicts = {
    {"E<> P.B", "T"},         {"E<> false", "F"},           {"A[] true", "T"},
    {"A[] i == 0", "F"},      {"E<> P.A && x > 5", "F"},    {"E<> P.A && x >= 5", "T"},
    {"E<> deadlock", "T"},    {"A[] not deadlock", "F"},    {"A[] deadlock", "F"},
};

Options with(std::function<void(Options&)> change) {
    Options options = builtInOptions();
    change(options);
    return options;
}

SmallDocument differenceModel() {
    SmallDocument document;
    document.declaration = "clock x, y;\nint i;";
    document.guard = "x - y &lt; 2";
    document.assignment = "i = 1, x = 1";
    return document;
}

TEST(ModelCheckerVerdicts, ExactSearchesAgreeUnderEveryOrderAndReduction) {
    const std::string m1 = SmallDocument().text();
    const std::vector<std::pair<std::string, Options>> settings = {
        {"built-in", builtInOptions()},
        {"DBM, depth first, no reduction", with([](Options& o) { o.representation = 0, o.order = 1, o.reduction = 0; })},
        {"random depth first, aggressive", with([](Options& o) { o.representation = 0, o.order = 2, o.reduction = 2; })},
        {"reuse", with([](Options& o) { o.reuse = 1; })},
        {"some trace", with([](Options& o) { o.trace = 1; })},
        {"shortest trace", with([](Options& o) { o.trace = 2; })},
    };
    for (const auto& [label, options] : settings) expectVerdicts(m1, options, kExactVerdicts, label);
}

TEST(ModelCheckerVerdicts, ApproximationsClaimOnlyWhatTheyCan) {
    const std::string m1 = SmallDocument().text();
    // Over-approximation cannot confirm a find, under-approximation cannot
    // confirm an absence.
    expectVerdicts(m1, with([](Options& o) { o.representation = 3; }),
                   {{"E<> P.B", "M"}, {"E<> false", "F"}, {"A[] i == 0", "M"}, {"A[] true", "T"}}, "convex hull");
    expectVerdicts(m1, with([](Options& o) { o.representation = 2; }),
                   {{"E<> false", "M"}, {"E<> P.B", "T"}, {"A[] true", "M"}, {"A[] i == 0", "F"}}, "bit-state");
    // Difference constraints with a clock set above 0: the search is inexact.
    const std::string m4 = differenceModel().text();
    expectVerdicts(m4, builtInOptions(), {{"E<> P.B", "M"}, {"E<> false", "F"}}, "inexact model");
}

TEST(ModelCheckerVerdicts, UnderApproximatingAnInexactModelIsRefusedThroughTheJob) {
    CheckedModel model(differenceModel().text(), with([](Options& o) { o.representation = 2; }));
    for (const char* property : {"E<> P.B", "E<> false"}) {
        try {
            model.check(property);
            ADD_FAILURE() << property << ": no error";
        } catch (const verifiertest::JobError& error) {
            EXPECT_STREQ(error.what(),
                         "Cannot use under-approximation for system with expressions over clock differences and "
                         "non-zero assignments to clocks.");
        }
        EXPECT_EQ(model.lastJob().result, verifier::kUndecided) << property;
    }
}

TEST(ModelCheckerVerdicts, FastestTraceCountsTheHiddenClockInDeadlockChecks) {
    // The zones hold "#tau": the diagram package must know that clock too.
    CheckedModel model(SmallDocument().text(), with([](Options& o) { o.trace = 3; }));
    EXPECT_EQ(model.check("E<> P.A && deadlock"), "F");
    EXPECT_EQ(model.check("E<> P.B"), "T");
}

TEST(ModelCheckerVerdicts, FastestTraceOverDifferenceConstraintsIsRefusedEveryTime) {
    CheckedModel model(differenceModel().text(), with([](Options& o) { o.trace = 3; }));
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            model.check("E<> P.B");
            FAIL() << "no error";
        } catch (const verifier::SystemException& error) {
            EXPECT_STREQ(error.what(), "Cannot find slowest or fastest trace for models with difference constraints.");
        }
    }
}

TEST(ModelCheckerVerdicts, EvaluationFailureInTheSearchIsMaybeWithoutTrace) {
    CheckedModel model(verifiertest::evaluationFailureDocument(), with([](Options& o) { o.trace = 1; }));
    EXPECT_EQ(model.check("E<> P.B"), "M");
    EXPECT_TRUE(model.lastJob().prefix.get() == nullptr);
}

TEST(ModelCheckerVerdicts, FoundStateComesWithATraceOnlyWhenAskedForAndExact) {
    struct Case {
        const char* label;
        Options options;
        const char* property;
        bool traced;
    };
    const std::vector<Case> cases = {
        {"no trace asked for", builtInOptions(), "E<> P.B", false},
        {"some trace", with([](Options& o) { o.trace = 1; }), "E<> P.B", true},
        {"violated invariant", with([](Options& o) { o.trace = 1; }), "A[] i == 0", true},
        {"nothing found", with([](Options& o) { o.trace = 1; }), "E<> false", false},
        {"over-approximation", with([](Options& o) { o.trace = 1, o.representation = 3; }), "E<> P.B", false},
    };
    for (const Case& c : cases) {
        CheckedModel model(SmallDocument().text(), c.options);
        model.check(c.property);
        EXPECT_EQ(model.lastJob().prefix.get() != nullptr, c.traced) << c.label;
    }
}

const Verdicts kLivenessVerdicts = {
    {"A<> P.B", "T"},          {"E[] P.A", "F"},           {"A<> P.A", "T"},       {"E[] i == 0", "F"},
    {"A<> i == 1", "T"},       {"P.A --> i == 1", "T"},    {"P.A --> P.B", "T"},   {"true --> P.B", "T"},
    {"i == 5 --> P.A", "T"},   {"P.A --> true", "T"},      {"P.B --> P.A", "F"},
};

TEST(ModelCheckerVerdicts, LivenessUnderEveryOrderAndReduction) {
    const std::vector<std::pair<std::string, Options>> settings = {
        {"built-in", builtInOptions()},
        {"depth first", with([](Options& o) { o.order = 1; })},
        {"no reduction", with([](Options& o) { o.reduction = 0; })},
        {"DBM", with([](Options& o) { o.representation = 0; })},
        {"some trace", with([](Options& o) { o.trace = 1; })},
        {"fastest trace", with([](Options& o) { o.trace = 3; })},
    };
    for (const auto& [label, options] : settings) expectVerdicts(SmallDocument().text(), options, kLivenessVerdicts, label);
}

// A (x <= 10) with a self-loop on x >= 5, with or without resetting x.
std::string selfLoopDocument(bool reset) {
    return std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<nta>\n<declaration>clock x;</declaration>\n"
                       "<template>\n<name>P</name>\n"
                       "<location id=\"a\"><name>A</name><label kind=\"invariant\">x &lt;= 10</label></location>\n"
                       "<init ref=\"a\"/>\n"
                       "<transition><source ref=\"a\"/><target ref=\"a\"/><label kind=\"guard\">x &gt;= 5</label>") +
           (reset ? "<label kind=\"assignment\">x = 0</label>" : "") +
           "</transition>\n</template>\n<system>system P;</system>\n</nta>\n";
}

// Cycles that take time: under the fastest trace the hidden clock must not
// keep them from closing, in the liveness searches and in the searches for
// deadlock, whose normalisation keeps the model's clocks exact up to their
// maximal constants.
TEST(ModelCheckerVerdicts, CyclesCloseUnderEveryTraceOption) {
    for (int trace = 0; trace <= 3; ++trace) {
        const Options options = with([trace](Options& o) { o.trace = trace; });
        const std::string label = "trace " + std::to_string(trace);
        expectVerdicts(selfLoopDocument(true), options,
                       {{"E[] P.A", "T"},
                        {"A<> not P.A", "F"},
                        {"E[] x > 100 || P.A", "T"},
                        {"A[] not deadlock", "T"},
                        {"E<> deadlock", "F"},
                        {"E<> deadlock || x > 10", "F"},
                        {"A[] x <= 7 || !deadlock", "T"}},
                       label);
        expectVerdicts(selfLoopDocument(false), options, {{"E[] P.A", "T"}, {"A[] not deadlock", "T"}},
                       label + ", no reset");
    }
}

// A committed location L reached at x = 0, 2 and 4, where only x = 2 leads
// on inside "not P.Bad" (to Good, where time passes for ever; x != 2 is no
// guard of the language: the way to Bad is two edges). Either model answers
// "M" under representation 3 only if the liveness search explores L at x = 2
// although L at x = 0 and at x = 4 were explored before it and found no
// witness: a convex-hull passed list would hold their hull 0 <= x <= 4 and
// refuse it as covered.
// - Three arrivals from Start: the hull list widens L at x = 4 by the L at
//   x = 0 it passed, so it would still explore x = 2 inside the widened state.
// - One path through L at x = 0, M and L at x = 4 before Start's arrival at
//   x = 2: both enter the passed list only when they are popped, so the hull
//   is formed there, never explored, and would prune the only witness.
//   Start leaves for Bad at x = 4, so that it is no dead end itself.
TEST(ModelCheckerVerdicts, OverApproximationNeverPrunesAWitness) {
    const std::string head =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<nta>\n<declaration>clock x;</declaration>\n"
        "<template>\n<name>P</name>\n"
        "<location id=\"s\"><name>Start</name><label kind=\"invariant\">x &lt;= 4</label></location>\n"
        "<location id=\"l\"><name>L</name><committed/></location>\n"
        "<location id=\"g\"><name>Good</name></location>\n<location id=\"b\"><name>Bad</name></location>\n";
    const std::string fromL =
        "<transition><source ref=\"l\"/><target ref=\"g\"/><label kind=\"guard\">x == 2</label></transition>\n"
        "<transition><source ref=\"l\"/><target ref=\"b\"/><label kind=\"guard\">x &lt; 2</label></transition>\n"
        "<transition><source ref=\"l\"/><target ref=\"b\"/><label kind=\"guard\">x &gt; 2</label></transition>\n";
    const std::string tail = "</template>\n<system>system P;</system>\n</nta>\n";
    const std::string threeArrivals =
        head + "<init ref=\"s\"/>\n" +
        "<transition><source ref=\"s\"/><target ref=\"l\"/><label kind=\"guard\">x == 2</label></transition>\n"
        "<transition><source ref=\"s\"/><target ref=\"l\"/><label kind=\"guard\">x == 4</label></transition>\n"
        "<transition><source ref=\"s\"/><target ref=\"l\"/><label kind=\"guard\">x == 0</label></transition>\n" +
        fromL + tail;
    // Transitions are explored in the reverse of their order here: Start's
    // arrival at x = 0 first, and its path back into L at x = 4 before x = 2.
    const std::string hullOnOnePath =
        head + "<location id=\"m\"><name>M</name><label kind=\"invariant\">x &lt;= 4</label></location>\n" +
        "<init ref=\"s\"/>\n" +
        "<transition><source ref=\"s\"/><target ref=\"l\"/><label kind=\"guard\">x == 2</label></transition>\n"
        "<transition><source ref=\"s\"/><target ref=\"b\"/><label kind=\"guard\">x == 4</label></transition>\n"
        "<transition><source ref=\"s\"/><target ref=\"l\"/><label kind=\"guard\">x == 0</label></transition>\n"
        "<transition><source ref=\"l\"/><target ref=\"m\"/><label kind=\"guard\">x &lt; 2</label></transition>\n"
        "<transition><source ref=\"m\"/><target ref=\"l\"/><label kind=\"guard\">x == 4</label></transition>\n" +
        fromL + tail;
    for (const auto& [label, document] : {std::pair{"three arrivals", threeArrivals}, std::pair{"hull on one path", hullOnOnePath}}) {
        expectVerdicts(document, builtInOptions(), {{"E[] not P.Bad", "T"}}, std::string(label) + ", built-in");
        expectVerdicts(document, with([](Options& o) { o.representation = 3; }), {{"E[] not P.Bad", "M"}},
                       std::string(label) + ", convex hull");
    }
}

// A failure inside a liveness search ends it as inconclusive and leaves the
// checker usable; with reuse, a leads-to check after an abandoned one starts
// afresh.
TEST(ModelCheckerVerdicts, EvaluationFailuresInLivenessSearchesAreInconclusive) {
    std::string guardFailure = evaluationFailureDocument();
    const std::string update = "<label kind=\"assignment\">i = 1 / j</label>";
    guardFailure.replace(guardFailure.find(update), update.size(), "<label kind=\"guard\">10 / j &gt; 1</label>");
    const std::vector<std::pair<std::string, Options>> settings = {
        {"built-in", builtInOptions()},
        {"reuse", with([](Options& o) { o.reuse = 1; })},
    };
    for (const auto& [label, options] : settings) {
        expectVerdicts(evaluationFailureDocument(), options,
                       {{"E[] P.A", "M"}, {"A<> P.A", "T"}, {"P.A --> P.C", "M"}, {"P.A --> P.C", "M"}, {"A<> P.A", "T"}},
                       label);
        expectVerdicts(guardFailure, options, {{"E[] P.A", "M"}, {"E[] P.A", "M"}, {"A<> P.A", "T"}}, label + ", guard");
    }
}

}  // namespace
