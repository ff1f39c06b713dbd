/*
 * Checks the labels of a single edge: select, guard, synchronisation and update. Each row's labels
 * are placed on the loop edge of a small template, the model is loaded into a fresh record, and
 * errors and warnings are compared as separate exact lists. Rows therefore cannot influence one
 * another, and a failing row prints its labels while the rest still run.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/lang/parser/TypeCheckerFixture.h"

namespace typecheck_test {
namespace {

// setG returns nothing and writes g, while readG only reads it; the rows rely on this pair to tell
// calls with a side effect from calls without one.
constexpr const char* kDeclarations =
    "clock x, y; int i; bool b; chan c; urgent chan uc; broadcast chan bc; urgent broadcast chan ubc;"
    " chan ca[3]; int g; void setG() { g = 1; } int readG() { return g; }";

// The findings of one edge, given by its labels.
struct EdgeFindings {
    Findings errors;
    Findings warnings;
};

// The labels go in verbatim, so each one must bring its own semicolon; an empty string gives an
// edge without labels.
EdgeFindings edgeFindings(const std::string& labels) {
    CheckedModel model(std::string(kDeclarations) + " process P() { state A; init A; trans A -> A { " + labels +
                       " }; } system P;");
    return {model.errors(), model.warnings()};
}

struct Row {
    const char* labels;
    Findings errors;
    Findings warnings;
};

void expectRows(std::initializer_list<Row> rows) {
    for (const Row& row : rows) {
        const EdgeFindings found = edgeFindings(row.labels);
        EXPECT_EQ(found.errors, row.errors) << row.labels;
        EXPECT_EQ(found.warnings, row.warnings) << row.labels;
    }
}

// A guard must have a kind that is allowed there and must change nothing. setG() == 0 fails while
// typing, because a void result cannot be compared, and so gets no side effect finding as well.
TEST(Edges, Guards) {
    expectRows({
        {"", {}, {}},
        {"guard x > 2 && i < 3;", {}, {}},
        {"guard x != y;", {"Expression of type constraint cannot be used as a guard @ x != y"}, {}},
        {"guard x - y;", {"Expression of type diff cannot be used as a guard @ x - y"}, {}},
        {"guard i++ > 0;", {"Guard must be side effect free @ i++ > 0"}, {}},
        {"guard readG() > 0;", {}, {}},
        {"guard setG() == 0;", {"Invalid operands to binary operator @ setG() == 0"}, {}},
        {"guard x > 1 && readG() == 0;", {}, {}},
    });
}

// Unlike setG, touch returns a bool, so the guard types correctly and the assignment to g is the
// only ground for refusing it.
TEST(Edges, AGuardCallingAFunctionThatAssignsAGlobalHasASideEffect) {
    CheckedModel model(std::string(kDeclarations) +
                       " bool touch() { g = 2; return true; } process P() { state A; init A;"
                       " trans A -> A { guard touch(); }; } system P;");
    EXPECT_EQ(model.errors(), Findings{"Guard must be side effect free @ touch()"});
}

// Urgency is tested before broadcast: ubc? with a clock guard gets the urgent finding alone. On a
// broadcast channel only the receiver is restricted, so bc! accepts a clock guard.
TEST(Edges, Synchronisations) {
    expectRows({
        {"sync c!;", {}, {}},
        {"sync i!;", {"Channel expected @ i"}, {}},
        {"sync ca[i++]?;", {"Synchronisation must be side effect free @ ca[i++]?"}, {}},
        {"sync ca[i]?;", {}, {}},
        {"guard x > 2; sync uc!;", {"Clock guards are not allowed on urgent edges @ uc!"}, {}},
        {"guard x > 2; sync bc?;", {"Clock guards are not allowed on broadcast receivers @ bc?"}, {}},
        {"guard x > 2; sync bc!;", {}, {}},
        {"guard x > 2; sync ubc?;", {"Clock guards are not allowed on urgent edges @ ubc?"}, {}},
        {"guard i > 2; sync uc!;", {}, {}},
        {"guard i > 2; sync bc?;", {}, {}},
        {"guard i > 2; sync ubc?;", {}, {}},
        // A guard that failed to type counts as a clock guard.
        {"guard x + y > 1; sync uc!;",
         {"Invalid operands to binary operator @ x + y", "Clock guards are not allowed on urgent edges @ uc!"},
         {}},
    });
}

// Errors and warnings are independent: x < 3 gets both, i == 1 only the warning. The literal 1 is
// exempt from the warning, while 2 is not. In a comma list one effect is enough, so i = 1, b
// passes without a warning.
TEST(Edges, Updates) {
    expectRows({
        {"assign i = 1;", {}, {}},
        {"assign 1;", {}, {}},
        {"assign i == 1;", {}, {"Expression does not have any effect @ i == 1"}},
        {"assign 2;", {}, {"Expression does not have any effect @ 2"}},
        {"assign x < 3;",
         {"Invalid assignment expression @ x < 3"},
         {"Expression does not have any effect @ x < 3"}},
        {"assign c;", {"Invalid assignment expression @ c"}, {"Expression does not have any effect @ c"}},
        {"assign x = 0, i = 2;", {}, {}},
        {"assign setG();", {}, {}},
        {"assign readG();", {}, {"Expression does not have any effect @ readG()"}},
        {"assign i = 1, b;", {}, {}},
        {"assign c, i;", {"Incompatible type for comma expression @ c"}, {}},
        {"assign i, c;", {"Incompatible type for comma expression @ c"}, {}},
        {"assign x += 1;", {"Increment operator can only be used for integer and cost variables. @ x += 1"}, {}},
    });
}

// One fault in each label: a finding in the select, guard or synchronisation does not stop the
// check of the labels after it.
TEST(Edges, ThePartsAreCheckedIndependently) {
    expectRows({
        {"select e : int[2,1]; guard x != y; sync i!; assign i == 1;",
         {"Invalid integer range @ 1", "Expression of type constraint cannot be used as a guard @ x != y",
          "Channel expected @ i"},
         {"Expression does not have any effect @ i == 1"}},
    });
}

}  // namespace
}  // namespace typecheck_test
