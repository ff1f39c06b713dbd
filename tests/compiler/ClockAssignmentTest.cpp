// Whether a compiled model may set a clock to anything but 0, which decides
// whether a search over difference constraints is exact: every update that
// runs counts, with select values in place, and so do the before- and
// after-update; a value whose range reaches 1 counts as "may".

#include <gtest/gtest.h>

#include <string>

#include "compiler/Compiler.h"
#include "tests/compiler/CompiledSystem.h"

using namespace model;
using namespace compiler;

namespace compiler_test {
namespace {

const std::string kSetc = " void setc(clock &c) { c = 1; }";
const std::string kZero = " void zero(clock &c) { c = 0; }";

std::string modelWith(const std::string& declarations, const std::string& labels,
                      const std::string& members = "") {
    return "clock x, y; int n = 1;" + declarations + "\nprocess P() { " + members +
           " state A, B; init A; trans A -> B { " + labels + " }, B -> A { assign y = 0; }; } system P;";
}

TEST(ClockAssignments, WhichUpdatesSetAClockToAValueOtherThanZero) {
    const struct {
        std::string declarations;
        std::string labels;
        bool nonZero;
    } rows[] = {
        {"", "assign x = 0;", false},
        {"", "assign x = 1;", true},
        {" int[0,3] m;", "assign x = m;", true},
        {" int[0,0] m;", "assign x = m;", false},
        {"", "select i : int[0,1]; assign x = i;", true},
        {"", "select i : int[0,0]; assign x = i;", false},
        {" bool c;", "assign c ? (x = 0) : (x = 2);", true},
        {" const int Z = 0;", "assign x = Z, y = Z * 5;", false},
        {" before_update { x = 1 }", "", true},
        {" after_update { y = 2 }", "", true},
        {" after_update { y = 0 }", "", false},
        // Calls count by what the function does, itself or through the
        // functions it calls; a function nobody calls does not count.
        {kSetc, "assign setc(x);", true},
        {kZero, "assign zero(x);", false},
        {kSetc + " void viaSetc() { setc(y); }", "assign viaSetc();", true},
        {kZero + " void viaZero() { zero(x); zero(y); }", "assign viaZero();", false},
        {kSetc, "assign x = 0;", false},
        {kSetc + " before_update { setc(y) }", "", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.declarations + " " + row.labels);
        CompiledSystem compiled(modelWith(row.declarations, row.labels));
        Compiler& compiler = *compiled.compiler;
        EXPECT_EQ(compiler.hasNonZeroClockAssignment(), row.nonZero);
        // Properties afterwards find the globals from the root.
        EXPECT_EQ(compiler.currentSymbol(), compiler.root());
        EXPECT_TRUE(compiler.compileTCTLExpression(compiled.parse("n > 0"))->evaluate(compiled.state));
    }
}

// A template's functions are compiled with each process, before its edges.
TEST(ClockAssignments, CallsOfATemplatesFunctionsCount) {
    const struct {
        std::string members;
        bool nonZero;
    } rows[] = {
        {"void start() { x = 2; }", true},
        {"void start() { x = 0; y = 0; }", false},
        {"void start() { setc(y); }", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.members);
        CompiledSystem compiled(modelWith(kSetc, "assign start();", row.members));
        EXPECT_EQ(compiled.compiler->hasNonZeroClockAssignment(), row.nonZero);
    }
}

}  // namespace
}  // namespace compiler_test
