// How the model checker sets up and runs its searches: when it continues the
// previous search, which normalisation it chooses, and what a search that
// fails part-way leaves behind.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include "CheckerFixture.h"
#include "lang/xml/ModelLoading.h"
#include "model/RuntimeError.h"
#include "model/fixtures/PoolAccounting.h"
#include "search/FilterNames.h"
#include "search/deadlock/DeadlockedZones.h"
#include "search/normalisation/LocalNormalisationFilter.h"
#include "search/normalisation/NormalisationFilter.h"
#include "verifier/Switches.h"

using verifier::Options;
using verifiertest::builtInOptions;
using verifiertest::CheckedModel;
using verifiertest::SmallDocument;

namespace {

Options with(const std::function<void(Options&)>& change) {
    Options options = builtInOptions();
    change(options);
    return options;
}

Options reusing(const std::function<void(Options&)>& change = [](Options&) {}) {
    return with([&](Options& o) {
        o.reuse = 1;
        change(o);
    });
}

SmallDocument differenceModel(const std::string& assignment = "i = 1, x = 1") {
    SmallDocument document;
    document.declaration = "clock x, y;\nint i;";
    document.guard = "x - y &lt; 2";
    document.assignment = assignment;
    return document;
}

// A -> B resets x and y; B (y <= 3) -> A on x <= 3. In B x = y <= 3, so
// the edge back is always possible and nothing is deadlocked; but no guard
// bounds x from below, so the plain search's zone in B keeps no bound on x
// and holds valuations x > 3, deadlocked, that no run reaches.
std::string widenedBeyondTheRuns() {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<nta>\n<declaration>clock x, y;</declaration>\n"
           "<template>\n<name>P</name>\n"
           "<location id=\"a\"><name>A</name></location>\n"
           "<location id=\"b\"><name>B</name><label kind=\"invariant\">y &lt;= 3</label></location>\n"
           "<init ref=\"a\"/>\n"
           "<transition><source ref=\"a\"/><target ref=\"b\"/>"
           "<label kind=\"assignment\">x = 0, y = 0</label></transition>\n"
           "<transition><source ref=\"b\"/><target ref=\"a\"/><label kind=\"guard\">x &lt;= 3</label></transition>\n"
           "</template>\n<system>system P;</system>\n</nta>\n";
}

SmallDocument progressModel(const std::string& measure) {
    SmallDocument document;
    document.system = "system P; progress { " + measure + "; }";
    return document;
}

// Loads a document into a record of its own and throws it away, as a
// syntax check does between two checks.
void loadAside(const std::string& document) {
    VORN::TimedAutomataSystem record;
    VORN::loadXmlBuffer(document.c_str(), record, true);
}

TEST(ModelCheckerReuse, OnlyASearchThatCanGoOnForTheSameQuestionIsContinued) {
    struct Case {
        const char* label;
        std::string document;
        Options options;
        std::string first;
        std::string second;
        std::string verdict;  // of the second property
        bool continued;
        std::function<void()> between = [] {};
    };
    const std::string m1 = SmallDocument().text();
    const std::vector<Case> cases = {
        {"same bounds", m1, reusing(), "E<> P.B", "E<> i == 1", "T", true},
        {"some trace", m1, reusing([](Options& o) { o.trace = 1; }), "E<> P.B", "E<> i == 1", "T", true},
        {"violated invariant", m1, reusing(), "E<> P.B", "A[] i == 0", "F", true},
        {"other models loaded in between", m1, reusing(), "E<> P.B", "E<> i == 1", "T", true,
         [] {
             loadAside(differenceModel().text());
             SmallDocument unknown;
             unknown.guard = "y &gt;= 2";
             loadAside(unknown.text());
         }},
        {"reuse off", m1, builtInOptions(), "E<> P.B", "E<> i == 1", "T", false},
        {"bit-state", m1, reusing([](Options& o) { o.representation = 2; }), "E<> P.B", "E<> i == 1", "T", false},
        {"shortest trace", m1, reusing([](Options& o) { o.trace = 2; }), "E<> P.B", "E<> i == 1", "T", false},
        {"other bounds", m1, reusing(), "E<> P.B", "E<> P.A && x >= 5", "T", false},
        {"other extrapolation", m1, reusing(), "E<> P.B", "E<> deadlock", "T", false},
        {"difference constraints", differenceModel().text(), reusing(), "E<> P.B", "E<> i == 1", "M", false},
        // The sweep-line list forgets passed states.
        {"progress measures", progressModel("i").text(), reusing(), "E<> P.B", "E<> i == 1", "T", false},
        {"progress measures, invariant", progressModel("i").text(), reusing(), "E<> P.B", "A[] i == 0", "F", false},
        // The search that failed expanded the initial state only in part: a
        // continued one would answer F for the reachable C.
        {"after an evaluation failure", verifiertest::evaluationFailureDocument(), reusing(), "E<> P.B", "E<> P.C",
         "M", false},
    };
    for (const Case& c : cases) {
        CheckedModel model(c.document, c.options);
        model.check(c.first);
        EXPECT_FALSE(model.checker->continuedSearch()) << c.label << ": first search";
        c.between();
        EXPECT_EQ(model.check(c.second), c.verdict) << c.label;
        EXPECT_EQ(model.checker->continuedSearch(), c.continued) << c.label;
    }
}

// The class "normalisation-filter" makes for the next search.
const std::type_info* normalisationMade(const verifier::ModelChecker& checker) {
    std::unique_ptr<pipeline::Connectable> filter = checker.registry().create(search::names::NORMALISATION);
    return filter ? &typeid(*filter) : nullptr;
}

TEST(ModelCheckerNormalisation, ChoiceFollowsModeConstraintsExtrapolationAndHiddenClock) {
    const std::type_info& difference = typeid(search::NormalisationFilter);
    const std::type_info& local = typeid(search::LocalNormalisationFilter);
    const std::type_info& lowerUpper = typeid(search::LULocalNormalisationFilter);
    struct Case {
        const char* label;
        std::string document;
        Options options;
        const char* property;
        const std::type_info* made;
        const char* verdict = "T";
    };
    const std::string m1 = SmallDocument().text();
    auto mode = [](int normalisation, int trace = 0) {
        return with([=](Options& o) { o.normalisationMode = normalisation, o.trace = trace; });
    };
    const std::vector<Case> cases = {
        {"automatic, differences", differenceModel().text(), mode(0), "E<> P.B", &difference, "M"},
        {"automatic, lower and upper bounds", m1, mode(0), "E<> P.B", &lowerUpper},
        // A deadlock is first searched for over the plain zones; one found
        // there that no run reaches is searched again with the constants
        // that tell it apart crossed, still over lower and upper bounds.
        {"automatic, deadlock", m1, mode(0), "E<> deadlock", &lowerUpper},
        {"automatic, deadlock beyond the runs", widenedBeyondTheRuns(), mode(0), "E<> deadlock", &lowerUpper, "F"},
        {"automatic, deadlock, hidden clock", m1, mode(0, 3), "E<> deadlock", &lowerUpper},
        {"difference", m1, mode(1), "E<> P.B", &difference},
        {"local", m1, mode(2), "E<> P.B", &local},
        {"local, hidden clock", m1, mode(2, 3), "E<> P.B", &lowerUpper},
        // Lower and upper bounds without the LU flag over-approximate.
        {"lower and upper bounds", m1, mode(3), "E<> deadlock", &lowerUpper, "M"},
        {"none", m1, mode(4), "E<> P.B", nullptr},
        // Beyond the modes the registry keeps its own entry.
        {"unknown mode", m1, mode(5), "E<> P.B", &difference},
    };
    for (const Case& c : cases) {
        CheckedModel model(c.document, c.options);
        EXPECT_EQ(model.check(c.property), c.verdict) << c.label;
        const std::type_info* made = normalisationMade(*model.checker);
        EXPECT_TRUE(made == c.made || (made != nullptr && c.made != nullptr && *made == *c.made))
            << c.label << ": made " << (made != nullptr ? made->name() : "nothing");
    }
}

TEST(ModelCheckerNormalisation, PerClockExtrapolationOverDifferencesCannotConfirm) {
    // Zero assignments only: exact under the difference normalisation.
    const std::string document = differenceModel("i = 1, x = 0").text();
    for (int mode : {0, 1, 2, 3}) {
        CheckedModel model(document, with([=](Options& o) { o.normalisationMode = mode; }));
        EXPECT_EQ(model.check("E<> P.B"), mode <= 1 ? "T" : "M") << "mode " << mode;
    }
}

TEST(ModelCheckerSearch, VerboseSearchReportsEveryTransitionToTheJob) {
    for (int verbose : {0, 1}) {
        CheckedModel model(SmallDocument().text(), with([=](Options& o) { o.verbose = static_cast<uint8_t>(verbose); }));
        EXPECT_EQ(model.check("E<> false"), "F");
        // One transition: A to B.
        EXPECT_EQ(model.lastJob().progressCalls, verbose) << "verbose " << verbose;
    }
}

// Three processes taking turns through a shared variable (mutual exclusion
// with delays); `leaving` is the update of the edge out of the critical
// section.
std::string turnTaking(const std::string& leaving) {
    std::string text =
        "<nta><declaration>const int K = 2; int[0,3] id = 0;</declaration>\n"
        "<template><name>P</name><parameter>const int pid</parameter><declaration>clock x;</declaration>\n"
        "<location id=\"a\"><name>A</name></location>\n"
        "<location id=\"r\"><name>req</name><label kind=\"invariant\">x &lt;= K</label></location>\n"
        "<location id=\"w\"><name>wait</name></location>\n"
        "<location id=\"c\"><name>cs</name></location>\n<init ref=\"a\"/>\n";
    const auto edge = [&text](const char* from, const char* to, const std::string& guard, const std::string& update) {
        text += std::string("<transition><source ref=\"") + from + "\"/><target ref=\"" + to + "\"/>";
        if (!guard.empty()) text += "<label kind=\"guard\">" + guard + "</label>";
        if (!update.empty()) text += "<label kind=\"assignment\">" + update + "</label>";
        text += "</transition>\n";
    };
    edge("a", "r", "id == 0", "x = 0");
    edge("r", "w", "x &lt;= K", "x = 0, id = pid");
    edge("w", "r", "id == 0", "x = 0");
    edge("w", "c", "x &gt; K &amp;&amp; id == pid", "");
    edge("c", "a", "", leaving);
    return text +
           "</template>\n<instantiation>P1 = P(1); P2 = P(2); P3 = P(3);</instantiation>\n"
           "<system>system P1, P2, P3;</system></nta>\n";
}

// In A and cs no process reads its clock before resetting it, so the
// extrapolation frees it there: resetting it on the way out of cs as well
// must give the very same zone graph. Extrapolating with every constant of
// the model in every location kept those clocks' order and gave more
// states (and more transitions) with the reset than without.
TEST(ModelCheckerNormalisation, AClockNoLocationReadsBeforeItsResetIsFreed) {
    std::vector<int> transitions;
    for (const char* leaving : {"id = 0", "id = 0, x = 0"}) {
        CheckedModel model(turnTaking(leaving), with([](Options& o) { o.verbose = 1; }));
        EXPECT_EQ(model.check("A[] not (P1.cs && P2.cs)"), "T") << leaving;
        transitions.push_back(model.lastJob().progressCalls);
    }
    EXPECT_GT(transitions[0], 0);
    EXPECT_EQ(transitions[0], transitions[1]);
}

// A clock that is never reset runs away from one that is reset every c time
// units; with one constant per clock the zones leave the word.
SmallDocument runawayClocks() {
    SmallDocument document;
    document.declaration = "clock x, y;\nint i;";
    document.invariant = "y &lt;= 536870911";
    document.guard = "x &lt;= 536870911";
    document.assignment = "i = 1";
    document.templateHead = "";
    return document;
}

// The loop resetting y, and with `difference` an edge whose guard compares
// x and y, never taken (x runs ahead of y).
std::string withResetLoop(std::string text, bool difference) {
    std::string loop =
        "<transition>\n<source ref=\"id0\"/>\n<target ref=\"id0\"/>\n<label kind=\"guard\">y &gt;= 536870911</label>\n"
        "<label kind=\"assignment\">y = 0</label>\n</transition>\n";
    if (difference)
        loop +=
            "<transition>\n<source ref=\"id0\"/>\n<target ref=\"id0\"/>\n"
            "<label kind=\"guard\">x - y &lt; 0</label>\n</transition>\n";
    text.insert(text.find("</template>"), loop);
    return text;
}

// Each round of the loop takes x - y up by 536870911: the wait under
// y <= 536870911 then bounds x past the range. Where nothing compares two
// clocks, the search goes on through the state loosened above the largest
// constant, as its normalisation abstracts it; where something does, it
// meets the limit, the answer is maybe, and the search is never continued.
TEST(ModelCheckerSearch, ClockBoundsBeyondTheZoneLibraryAreMaybeAndNeverContinued) {
    for (const bool difference : {false, true}) {
        SCOPED_TRACE(difference ? "with a clock difference" : "without");
        std::ostringstream errors;
        std::ostream* previous = model::errorStream();
        model::setErrorStream(&errors);
        {
            CheckedModel model(withResetLoop(runawayClocks().text(), difference),
                               reusing([](Options& o) { o.normalisationMode = 2, o.reportEvaluationErrors = 1; }));
            EXPECT_EQ(model.check("E<> false"), difference ? "M" : "F");
            EXPECT_EQ(model.check("E<> i == 2"), difference ? "M" : "F");
            EXPECT_EQ(model.checker->continuedSearch(), !difference);
        }
        model::setErrorStream(previous);
        const std::string limit = "Clock bounds too large for the zone library\n";
        EXPECT_EQ(errors.str(), difference ? limit + limit : "");
    }
}

TEST(ModelCheckerSearch, EvaluationFailureIsReportedWithItsPlaceWhenAskedFor) {
    std::ostringstream errors;
    std::ostream* previous = model::errorStream();
    model::setErrorStream(&errors);
    {
        CheckedModel quiet(verifiertest::evaluationFailureDocument(), builtInOptions());
        EXPECT_EQ(quiet.check("E<> P.B"), "M");
    }
    EXPECT_EQ(errors.str(), "");
    {
        CheckedModel reporting(verifiertest::evaluationFailureDocument(),
                               with([](Options& o) { o.reportEvaluationErrors = 1; }));
        EXPECT_EQ(reporting.check("E<> P.B"), "M");
    }
    model::setErrorStream(previous);
    EXPECT_EQ(errors.str(), "Division by zero in /nta/template[1]/transition[1]/label[1] at line 1 column 0\n");
}

TEST(ModelCheckerSearch, WhatTheSinkKeptGoesBackWithIt) {
    fixtures::PoolAccounting pools;
    for (int trace : {0, 1, 2}) {
        // Its state in B satisfies both clauses: the sink is given it twice.
        CheckedModel model(SmallDocument().text(), with([=](Options& o) { o.trace = trace; }));
        EXPECT_EQ(model.check("E<> P.B || i == 1"), "T") << "trace " << trace;
        if (fixtures::PoolAccounting::kActive) pools.expectOutstanding(1);
    }
}

TEST(ModelCheckerSearch, ProgressMeasureThatCannotBeEvaluatedIsMaybe) {
    if (verifier::sweepLineDisabled()) GTEST_SKIP() << "the sweep line is switched off";
    // The sweep-line list measures the initial state, where i is 0.
    CheckedModel model(progressModel("1 / i").text(), builtInOptions());
    EXPECT_EQ(model.check("E<> P.B"), "M");
}

// In the committed location C the two deadlock atoms of one clause cut the
// state into its deadlocked parts, of which there are too many
// (verifiertest::manyDeadlockedZonesDocument): the check ends in the error, and the next
// search starts afresh. Whether C has a deadlocked part alone is answered.
TEST(ModelCheckerSearch, DeadlockedPartTooLargeEndsTheCheckAndTheNextSearchIsFresh) {
    fixtures::PoolAccounting pools;
    {
        CheckedModel model(verifiertest::manyDeadlockedZonesDocument(), reusing());
        try {
            model.check("E<> deadlock && not deadlock");
            ADD_FAILURE() << "no error";
        } catch (const model::RuntimeError& error) {
            EXPECT_STREQ(error.what(), search::kDeadlockTooLarge);
        }
        EXPECT_EQ(model.check("E<> P.B"), "T");
        EXPECT_FALSE(model.checker->continuedSearch());
        EXPECT_EQ(model.check("E<> P.C && deadlock"), "T");
        // The stored initial state is all the checker holds of its pool.
        if (fixtures::PoolAccounting::kActive) pools.expectOutstanding(1);
    }
    if (fixtures::PoolAccounting::kActive) pools.expectOutstanding(0);
}

}  // namespace

namespace {

// P0 waits under x1 <= 536870911 until it resets x0, P1 steps on x1 three
// times, resetting it, and seven processes Q0..Q6 each reset three clocks
// of their own once, in any order. A run to P1.L3 with P0 still in L0 takes x0
// past the top, though the search's abstracted zones find it: its trace is
// searched again within the range over exact zones, where the processes
// that step in any order make many zones of each discrete part, none
// holding another. That search stops once it has visited its budget of
// zone words, the same however many states are left.
std::string manyOrdersBesideALateRun() {
    std::string document =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<nta>\n<declaration>clock x0, x1;</declaration>\n"
        "<template><name>P0</name><location id=\"a0\"><name>L0</name><label kind=\"invariant\">x1 &lt;= "
        "536870911</label></location><location id=\"a1\"><name>L1</name><label kind=\"invariant\">x1 &lt;= "
        "357913941</label></location><init ref=\"a0\"/><transition><source ref=\"a0\"/><target ref=\"a1\"/>"
        "<label kind=\"assignment\">x0 = 0</label></transition></template>\n"
        "<template><name>P1</name><location id=\"b0\"><name>L0</name></location><location "
        "id=\"b1\"><name>L1</name></location><location id=\"b2\"><name>L2</name></location><location "
        "id=\"b3\"><name>L3</name></location><init ref=\"b0\"/>"
        "<transition><source ref=\"b0\"/><target ref=\"b1\"/><label kind=\"guard\">x1 &gt;= 357913941</label>"
        "<label kind=\"assignment\">x1 = 0</label></transition>"
        "<transition><source ref=\"b1\"/><target ref=\"b2\"/><label kind=\"assignment\">x1 = 0</label></transition>"
        "<transition><source ref=\"b2\"/><target ref=\"b3\"/><label kind=\"guard\">x1 &gt;= 268435456</label>"
        "<label kind=\"assignment\">x1 = 0</label></transition></template>\n";
    std::string system = "system P0, P1";
    for (int q = 0; q < 7; ++q) {
        const std::string name = "Q" + std::to_string(q);
        document += "<template><name>" + name + "</name><declaration>clock c, d, e;</declaration>" +
                    "<location id=\"" + name + "a\"><name>L0</name></location>" +
                    "<location id=\"" + name + "b\"><name>L1</name></location><init ref=\"" + name + "a\"/>" +
                    "<transition><source ref=\"" + name + "a\"/><target ref=\"" + name + "b\"/>" +
                    "<label kind=\"assignment\">c = 0, d = 0, e = 0</label></transition></template>\n";
        system += ", " + name;
    }
    return document + "<system>" + system + ";</system>\n</nta>\n";
}

TEST(SearchWithinTheRange, StopsAtItsBudgetOfZoneWordsAmongManyZonesOfADiscretePart) {
    CheckedModel checked(manyOrdersBesideALateRun(), with([](Options& o) { o.trace = 1; }));
    ASSERT_EQ(checked.check("E<> P1.L3 && P0.L0"), "T");
    EXPECT_FALSE(checked.checker->searchTraceWithinTheRange(&checked.lastJob()));
    const long dim = model::ClockInfo::size();
    EXPECT_EQ(checked.checker->visitedWithinTheRange(), verifier::ModelChecker::kZoneWordsWithinTheRange / (dim * dim));
}

}  // namespace
