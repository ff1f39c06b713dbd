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

TEST(ModelCheckerVerdicts, LivenessPropertiesAreReportedThroughTheJob) {
    CheckedModel model(SmallDocument().text(), builtInOptions());
    for (const char* property : {"E[] P.A", "A<> P.B", "P.A --> P.B"}) {
        try {
            model.check(property);
            ADD_FAILURE() << property << ": no error";
        } catch (const verifiertest::JobError& error) {
            EXPECT_STREQ(error.what(), "Liveness properties are not supported yet") << property;
        }
    }
    EXPECT_EQ(model.check("E<> P.B"), "T");
}

}  // namespace
