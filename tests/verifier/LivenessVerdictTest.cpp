// Liveness verdicts (E[], A<>, -->) of small models whose answer turns on a
// shortcut of the checker: the deadlock detector's test that a transition is
// taken from every valuation of a state, which must not hold where a process
// that stays put keeps an invariant the transition breaks; and the clauses
// a state of the restricted delay keeps, which must stay paired with their
// own parts when one is left out. Each under breadth- and depth-first order
// with zones and compact zones.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "CheckerFixture.h"

namespace {

using Verdicts = std::vector<std::pair<std::string, std::string>>;

// A location of a template: its name, its invariant (empty: none), in the
// model's text with < and & escaped.
struct Place {
    std::string name;
    std::string invariant;
};

// An edge between two places of its template, by their index; its guard and
// update likewise in the model's text (empty: none).
struct Move {
    int source;
    int target;
    std::string guard;
    std::string update;
};

struct Template {
    std::string name;
    std::vector<Place> places;
    std::vector<Move> moves;
};

std::string label(const char* kind, const std::string& text) {
    return text.empty() ? "" : std::string("<label kind=\"") + kind + "\">" + text + "</label>";
}

// The document of the templates, one process each, named as its template;
// a template's first location is its initial one.
std::string document(const std::string& declaration, const std::vector<Template>& templates) {
    std::string out =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<nta>\n<declaration>" + declaration + "</declaration>\n";
    std::string system;
    for (const Template& t : templates) {
        auto id = [&](int place) { return t.name + std::to_string(place); };
        out += "<template><name>" + t.name + "</name>\n";
        for (size_t p = 0; p < t.places.size(); ++p)
            out += "<location id=\"" + id(static_cast<int>(p)) + "\"><name>" + t.places[p].name + "</name>" +
                   label("invariant", t.places[p].invariant) + "</location>\n";
        out += "<init ref=\"" + id(0) + "\"/>\n";
        for (const Move& move : t.moves)
            out += "<transition><source ref=\"" + id(move.source) + "\"/><target ref=\"" + id(move.target) + "\"/>" +
                   label("guard", move.guard) + label("assignment", move.update) + "</transition>\n";
        out += "</template>\n";
        system += (system.empty() ? "" : ", ") + t.name;
    }
    return out + "<system>system " + system + ";</system>\n</nta>\n";
}

struct Case {
    const char* name;
    std::string document;
    Verdicts verdicts;
};

// P: A -> B without guard doing `update`; Q stays in its one location under
// `watched`. A has no invariant, so a run that stays in A either waits there
// for ever or stops where Q's invariant ends time and the step is blocked.
std::string stillWatcher(const std::string& declaration, const std::string& update, const std::string& watched) {
    return document(declaration, {Template{"P", {{"A", ""}, {"B", ""}}, {{0, 1, "", update}}},
                                  Template{"Q", {{"W", watched}}, {}}});
}

const Verdicts kBlockedStep = {{"E[] P.A", "T"}, {"A<> P.B", "F"}, {"P.A --> P.B", "F"}};

std::vector<Case> cases() {
    return {
        // Lowering v breaks x <= v wherever x > 0: from x = 0 only; waiting
        // to x = 5 ends the run in A.
        {"a step that writes the variable a still invariant reads",
         stillWatcher("clock x;\nint v = 5;", "v = 0", "x &lt;= v"), kBlockedStep},
        // Setting x = 5 breaks x <= 4 from every valuation: the run ends in
        // A at x = 4.
        {"a step that sets the clock a still invariant bounds", stillWatcher("clock x;", "x = 5", "x &lt;= 4"),
         kBlockedStep},
        // The control: setting v = 9 keeps x <= v, and A is left.
        {"a step that keeps the still invariant", stillWatcher("clock x;\nint v = 5;", "v = 9", "x &lt;= v"),
         {{"E[] P.A", "F"}, {"A<> P.B", "T"}, {"P.A --> P.B", "T"}}},
        // A run may stay in x <= 1 for ever round the self-loop. Of the
        // clauses' parts, [2, 4] holds [2, 3], whose clause goes; x <= 1
        // moves down over it and must take its own part along, or [2, 5]
        // holds what it is paired with and takes x <= 1 out too.
        {"a kept clause after one left out",
         document("clock x;", {Template{"P", {{"A", ""}}, {{0, 0, "x &lt;= 1", "x = 0"}}}}),
         {{"E[] (x >= 2 && x <= 3) || x <= 1 || (x >= 2 && x <= 4) || (x >= 2 && x <= 5)", "T"}}},
    };
}

struct OptionBlock {
    const char* name;
    int representation;
    int order;
};

TEST(LivenessVerdicts, ShortcutsOfTheDetectorsAndTheRestrictedDelayKeepTheVerdict) {
    const OptionBlock blocks[] = {
        {"breadth first, zones", 0, 0},
        {"depth first, zones", 0, 1},
        {"breadth first, compact", 1, 0},
        {"depth first, compact", 1, 1},
    };
    for (const Case& c : cases()) {
        for (const OptionBlock& block : blocks) {
            SCOPED_TRACE(::testing::Message() << c.name << ", " << block.name);
            verifier::Options options = verifiertest::builtInOptions();
            options.representation = block.representation;
            options.order = block.order;
            verifiertest::CheckedModel model(c.document, options);
            for (const auto& [property, verdict] : c.verdicts) EXPECT_EQ(model.check(property), verdict) << property;
        }
    }
}

// A leads-to, an E[] or an A<> is searched first with zones widened by the
// lower and upper constants of each clock, which may hold valuations no run
// reaches. Here P
// waits in A (y <= 3) with x = y and leaves it by x <= bound: every reached
// valuation can leave at bound 5, while the widened zone of A lets x past 5
// (no lower constant of x is read there), where a valuation is blocked. That
// blocked end must not decide the property, whatever the trace option; at
// bound 2 the reached valuations past x = 2 are blocked and it fails.
TEST(LivenessVerdicts, LeadsToHoldsWhereOnlyWidenedZonesBlock) {
    auto waiting = [](const std::string& bound) {
        return document("clock x, y;", {Template{"P", {{"A", "y &lt;= 3"}, {"B", ""}}, {{0, 1, "x &lt;= " + bound, ""}}}});
    };
    const Case rows[] = {
        {"every reached valuation leaves", waiting("5"),
         {{"P.A --> P.B", "T"}, {"P.A && x <= 3 --> P.B", "T"}, {"A<> P.B", "T"}, {"E[] P.A", "F"}}},
        {"the reached valuations past x = 2 are blocked", waiting("2"),
         {{"P.A --> P.B", "F"}, {"P.A && x <= 3 --> P.B", "F"}, {"A<> P.B", "F"}, {"E[] P.A", "T"}}},
    };
    for (const Case& c : rows) {
        for (int trace : {0, 1}) {
            SCOPED_TRACE(::testing::Message() << c.name << ", trace " << trace);
            verifier::Options options = verifiertest::builtInOptions();
            options.trace = trace;
            verifiertest::CheckedModel model(c.document, options);
            for (const auto& [property, verdict] : c.verdicts) EXPECT_EQ(model.check(property), verdict) << property;
        }
    }
}

}  // namespace
