// The clauses of a formula's disjunctive normal form are counted before the
// form is built, since conjunctions of disjunctions multiply them out: the
// count must be the size toDNF gives, stop growing past the limit, and keep
// a form past the limit from being built at all.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/DisjunctiveForm.h"
#include "model/RuntimeError.h"
#include "model/StateProperties.h"
#include "model/fixtures/TestExpressions.h"

using namespace model;

namespace {

using fixtures::clockConstraint;
using fixtures::discrete;

TCTLExpressionHandle atom(int k) { return new ClockExpr(clockConstraint(1, 0, k, false)); }

// (x <= 1 or x <= 2) and (x <= 3 or x <= 4) and ...: 2^pairs clauses.
TCTLExpressionHandle conjoinedPairs(int pairs) {
    TCTLExpressionHandle formula = new OrExpr(atom(1), atom(2));
    for (int k = 1; k < pairs; ++k) formula = new AndExpr(formula, new OrExpr(atom(2 * k + 1), atom(2 * k + 2)));
    return formula;
}

TEST(DisjunctiveForm, CountsTheClausesToDNFMakes) {
    const TCTLExpressionHandle a = atom(1);
    const TCTLExpressionHandle test = discrete(new Constant(1));
    const TCTLExpressionHandle pair = new OrExpr(a, test);
    struct Row {
        const char* name;
        TCTLExpressionHandle formula;
        uint64_t clauses;
    };
    const Row rows[] = {
        {"an atom", a, 1},
        {"a conjunction of atoms", new AndExpr(a, test), 1},
        {"a disjunction", pair, 2},
        {"two disjunctions conjoined", new AndExpr(pair, new OrExpr(atom(2), atom(3))), 4},
        {"a disjunction shared by both sides", new AndExpr(pair, pair), 4},
        {"a product and a disjunct", new OrExpr(new AndExpr(pair, pair), test), 5},
        {"ten pairs", conjoinedPairs(10), 1024},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<TCTLExpression::Clause> clauses;
        row.formula->toDNF(clauses);
        EXPECT_EQ(clauses.size(), row.clauses);
        EXPECT_EQ(countDisjunctiveClauses(*row.formula), row.clauses);
    }
}

TEST(DisjunctiveForm, CountStopsPastTheCap) {
    // 2^64 clauses would wrap round a 64-bit count.
    EXPECT_EQ(countDisjunctiveClauses(*conjoinedPairs(64)), kMaxDisjunctiveClauses + 1);
    EXPECT_EQ(countDisjunctiveClauses(*conjoinedPairs(5), 31), 32u);
    EXPECT_EQ(countDisjunctiveClauses(*conjoinedPairs(5), 32), 32u);

    // A disjunction as deep as a formula may be, counted without recursion.
    TCTLExpressionHandle deep = atom(0);
    for (int k = 1; k < 10000; ++k) deep = new OrExpr(deep, atom(k));
    EXPECT_EQ(countDisjunctiveClauses(*deep, 20000), 10000u);
}

// x <= 0 or x <= 1 or ...: `atoms` clauses, leaning left as a quantifier's
// instances do.
TCTLExpressionHandle disjunction(int atoms) {
    TCTLExpressionHandle formula = atom(0);
    for (int k = 1; k < atoms; ++k) formula = new OrExpr(formula, atom(k));
    return formula;
}

TEST(DisjunctiveForm, FormPastTheLimitIsRefusedBeforeItIsBuilt) {
    // As many clauses as a formula may have parts: every disjunction within
    // the part limit is split, and so is every negated conjunction.
    static_assert(kMaxDisjunctiveClauses == kMaxFormulaParts);
    std::vector<TCTLExpression::Clause> clauses{{atom(0)}};
    appendDisjunctiveForm(*disjunction(10000), clauses);
    EXPECT_EQ(clauses.size(), 1u + 10000u) << "a form at the limit is built, after what was there";
    clauses.resize(1);
    appendDisjunctiveForm(*conjoinedPairs(13), clauses);
    EXPECT_EQ(clauses.size(), 1u + 8192u);

    clauses.resize(1);
    try {
        // 2^24 clauses: the form would take gigabytes.
        appendDisjunctiveForm(*conjoinedPairs(24), clauses);
        ADD_FAILURE() << "no PropertyTooLarge";
    } catch (const PropertyTooLarge& error) {
        EXPECT_STREQ(error.what(), "Property too large: more than 10000 clauses in disjunctive form");
    }
    EXPECT_EQ(clauses.size(), 1u) << "nothing is appended";
    EXPECT_THROW(appendDisjunctiveForm(*conjoinedPairs(14), clauses), PropertyTooLarge);
    EXPECT_THROW(appendDisjunctiveForm(*disjunction(10001), clauses), PropertyTooLarge);
}

}  // namespace
