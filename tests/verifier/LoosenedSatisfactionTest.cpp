// Whether a state of a rebuilt trace satisfies the formula where the
// formula's exact cut of it leaves the word: against the exact question
// asked in 64 bits, on random states near the top of the clock range.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "CheckerFixture.h"
#include "model/HeldState.h"
#include "model/fixtures/HandBuiltSystem.h"
#include "search/JobOptionKeys.h"
#include "search/QueryFilter.h"
#include "verifier/LoosenedSatisfaction.h"
#include "zones/WideZone.h"

using namespace model;

namespace {

using fixtures::atMost;
using fixtures::below;
using verifiertest::compileFormula;
using zones::constraint_t;

constexpr int32_t kTop = 1073741822;

// Clocks x, y, z; P loops in L0 on x >= 100 && y <= 100, so a valuation
// is live where a delay meets both: x >= 100 and y <= 100 at once, or
// x < 100 and y <= x (the wait to x = 100 takes y no further than 100).
// Whether it is deadlocked depends on how x and y compare, not only on how
// each compares with the constants.
const char* const kDocument =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<nta>\n<declaration>clock x, y, z;</declaration>\n"
    "<template><name>P</name>\n<location id=\"a\"><name>L0</name></location>\n<init ref=\"a\"/>\n"
    "<transition><source ref=\"a\"/><target ref=\"a\"/><label kind=\"guard\">x &gt;= 100 &amp;&amp; "
    "y &lt;= 100</label></transition>\n"
    "</template>\n<system>system P;</system>\n</nta>\n";

// The deadlocked valuations of that model: x >= 100 and y > 100, or
// x < 100 and y > x.
const std::vector<std::vector<constraint_t>> kDeadlocked = {
    {atMost(0, 1, -100), below(0, 2, -100)},
    {below(1, 0, 100), below(1, 2, 0)},
};

// An atom x_k ~ c of the formula, as text and as the bound it adds.
struct Atom {
    std::string text;
    constraint_t bound;
};

Atom randomAtom(std::mt19937& random) {
    static const char* const names[] = {"x", "y", "z"};
    const int clock = static_cast<int>(random() % 3) + 1;
    std::uniform_int_distribution<int32_t> large(0, zones::kMaxConstant);
    const int32_t c = random() % 2 == 0 ? static_cast<int32_t>(random() % 40) : large(random);
    const std::string name = names[clock - 1];
    switch (random() % 4) {
        case 0: return {name + " >= " + std::to_string(c), atMost(0, clock, -c)};
        case 1: return {name + " > " + std::to_string(c), below(0, clock, -c)};
        case 2: return {name + " <= " + std::to_string(c), atMost(clock, 0, c)};
        default: return {name + " < " + std::to_string(c), below(clock, 0, c)};
    }
}

// A zone near the top: each clock's lower bound, and a difference of two
// clocks fixed, drawn from the whole range.
std::vector<constraint_t> randomZone(std::mt19937& random) {
    std::uniform_int_distribution<int32_t> anywhere(0, kTop);
    std::vector<constraint_t> zone;
    for (int k = 1; k <= 3; ++k)
        if (random() % 2 == 0) zone.push_back(atMost(0, k, -anywhere(random)));
    const int i = static_cast<int>(random() % 3) + 1;
    const int j = i % 3 + 1;
    const int32_t d = anywhere(random);
    zone.push_back(atMost(i, j, d));
    zone.push_back(atMost(j, i, -d));
    if (random() % 2 == 0) {
        // A second difference, as after resets at different times: chains
        // of kept differences then derive bounds far from the constants.
        const int k = j % 3 + 1;
        const int32_t e = anywhere(random) / 2;
        zone.push_back(atMost(k, j, e));
        zone.push_back(atMost(j, k, -e));
    }
    if (random() % 3 == 0) zone.push_back(atMost(j, 0, static_cast<int32_t>(random() % 1000)));
    return zone;
}

TEST(LoosenedSatisfaction, AgreesWithTheExactQuestionWhereTheCutLeavesTheWord) {
    verifiertest::CheckedModel checked(kDocument, verifiertest::builtInOptions());
    System& system = *checked.checker->getSystem();
    std::mt19937 random(20261217);
    int asked = 0;
    int pastTheWord = 0;
    int deadlocksPastTheWord = 0;
    for (int round = 0; round < 15000; ++round) {
        HeldState state(fixtures::makeState(system, {0}));
        // Zones whose closure leaves the word are no states: drawn again.
        try {
            if (!fixtures::setZone(*state, randomZone(random))) continue;
        } catch (const ClockBoundsTooLarge&) {
            continue;
        }
        const bool deadlock = random() % 3 == 0;
        std::string text = deadlock ? "deadlock" : "";
        zones::WideZone exact(state->zone().bounds(), state->zone().dimension());
        bool satisfiable = true;
        const int atoms = static_cast<int>(random() % 3) + 1;
        for (int a = 0; a < atoms; ++a) {
            const Atom atom = randomAtom(random);
            text += (text.empty() ? "" : " && ") + atom.text;
            satisfiable = satisfiable && exact.constrain(atom.bound.i, atom.bound.j, atom.bound.bound);
        }
        if (deadlock && satisfiable) {
            satisfiable = false;
            for (const std::vector<constraint_t>& part : kDeadlocked) {
                zones::WideZone cut(exact);
                bool some = true;
                for (const constraint_t& c : part) some = some && cut.constrain(c.i, c.j, c.bound);
                satisfiable = satisfiable || some;
            }
        }
        SCOPED_TRACE(text);
        TCTLExpressionHandle formula = compileFormula(checked, text);
        std::unique_ptr<search::QueryFilter> query = search::makeQueryFilter();
        base::setOption(*query, search::keys::EXPRESSION, formula.get());
        const int before = pastTheWord;
        try {
            query->satisfiedBySome(*state);
        } catch (const ClockBoundsTooLarge&) {
            ++pastTheWord;
        }
        verifier::LoosenedSatisfaction satisfaction(system, formula.get());
        try {
            EXPECT_EQ(satisfaction.satisfiedBySome(*state), satisfiable);
            ++asked;
        } catch (const ClockBoundsTooLarge&) {
            ADD_FAILURE() << "the loosened question meets the limit";
        }
        deadlocksPastTheWord += deadlock && pastTheWord > before;
    }
    // The exact question left the word often enough, also with a deadlock
    // atom, for the loosened one to be judged.
    EXPECT_GT(asked, 5000) << pastTheWord;
    EXPECT_GT(pastTheWord, 200) << asked;
    EXPECT_GT(deadlocksPastTheWord, 50) << pastTheWord;
}

TEST(LoosenedSatisfaction, LeavesTheLimitWhereTheFormulaComparesTwoClocks) {
    verifiertest::CheckedModel checked(kDocument, verifiertest::builtInOptions());
    System& system = *checked.checker->getSystem();
    HeldState state(fixtures::makeState(system, {0}));
    // y - x = 1073741800: x >= 30 puts y past the top.
    ASSERT_TRUE(fixtures::setZone(*state, {atMost(1, 2, -1073741800), atMost(2, 1, 1073741800)}));
    TCTLExpressionHandle plain = compileFormula(checked, "x >= 30 && y > 1000");
    EXPECT_TRUE(verifier::LoosenedSatisfaction(system, plain.get()).satisfiedBySome(*state));
    TCTLExpressionHandle diagonal = compileFormula(checked, "x >= 30 && y - z > 1000");
    EXPECT_THROW(verifier::LoosenedSatisfaction(system, diagonal.get()).satisfiedBySome(*state), ClockBoundsTooLarge);
}

}  // namespace
