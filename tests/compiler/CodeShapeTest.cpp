// The byte code generated for typical guards and updates, after the
// optimiser: exact listings over the common declarations (n at 3, m at 4,
// b at 5, a[0] at 7, r1 at 11, r2 at 14, K holding 4, 8, 2; clocks x and y
// with indices 1 and 2).

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "compiler/Compiler.h"
#include "compiler/Program.h"
#include "tests/compiler/CompiledModel.h"

using namespace model;
using namespace compiler;

namespace compiler_test {
namespace {

// Switches the optimiser on for programs made while it lives, whatever the
// environment says, and restores the default afterwards.
class OptimiserOn {
public:
    OptimiserOn() : before_(Program::optimisingByDefault()) { Program::setOptimisingByDefault(true); }
    ~OptimiserOn() { Program::setOptimisingByDefault(before_); }

private:
    bool before_;
};

struct ShapeRow {
    std::string expression;
    std::string listing;
    bool update = false;
};

TEST(CodeShape, ExpressionsCompileToTheseListings) {
    OptimiserOn optimiser;
    const std::string comparison = "0: lid 3\n2: lid 4\n4: OP\n5: not\n6: halt\n";
    auto compareWith = [&](const std::string& op) {
        std::string listing = comparison;
        return listing.replace(listing.find("OP"), 2, op);
    };
    const ShapeRow rows[] = {
        {"n > m", compareWith("le")},
        {"n != m", compareWith("eq")},
        {"n >= m", compareWith("lt")},
        {"3 - 1", "0: push 2\n2: halt\n"},
        {"a[2]", "0: lid 9\n2: halt\n"},
        {"K[1]", "0: push 8\n2: halt\n"},
        {"b ? n : 5", "0: lid 5\n2: jmpz 9\n4: push 3\n6: loadvar\n7: jmp 11\n9: push 5\n11: halt\n"},
        {"x - y <= 3", "0: push 1\n2: push 2\n4: push 3\n6: cexpr 0\n8: halt\n"},
        {"x == 5",
         "0: push 1\n2: push 0\n4: push 5\n6: cexpr 0\n8: push 0\n10: push 1\n12: push -5\n14: cexpr 0\n16: and\n"
         "17: halt\n"},
        // A bool compared with a clock is a bound, not a clock.
        {"x > true", "0: push 0\n2: push 1\n4: push -1\n6: cexpr 1\n8: halt\n"},
        {"r1 = r2", "0: push 11\n2: push 14\n4: assignN 3\n6: halt\n", true},
        {"b = 5", "0: push 5\n2: push 1\n4: assign\n5: halt\n", true},
        {"b = (n < 3)", "0: push 5\n2: lid 3\n4: push 3\n6: lt\n7: assign\n8: halt\n", true},
    };
    for (const ShapeRow& row : rows) {
        SCOPED_TRACE(row.expression);
        CompiledModel compiled(kGlobals);
        compiled.layOut();
        const VORN::expression_t expression = compiled.parse(row.expression);
        if (row.update)
            compiled.compiler->makeProgramExpression(expression);
        else
            compiled.compiler->makeExpression(expression);
        std::ostringstream listing;
        compiled.compiler->program()->print(listing);
        EXPECT_EQ(listing.str(), row.listing);
    }
}

TEST(CodeShape, PlainNamesAndConstantsAreNoByteCode) {
    CompiledModel compiled(kGlobals + "chan go; chan many[2];");
    compiled.layOut();
    Compiler& compiler = *compiled.compiler;
    EXPECT_EQ(compiler.makeExpression(compiled.parse("b")).get(), compiler.variables()->get(5));
    EXPECT_EQ(compiler.makeExpression(compiled.parse("K")).get(), compiler.variables()->get(17));
    // Equal constants share one object, across compilers too.
    const ExpressionHandle seven = compiler.makeExpression(compiled.parse("7"));
    EXPECT_EQ(seven.get(), Compiler::getConstant(7).get());
    EXPECT_EQ(seven->evaluate(nullptr), 7);

    // A synchronisation on a named channel is its id, negated for a
    // receive; on an element chosen by an index it is computed.
    constexpr VORN::position_t at{0, 0};
    auto channel = [&](const char* name) {
        VORN::symbolref_t symbol;
        EXPECT_TRUE(compiled.model.getGlobals().frame.resolve(name, symbol));
        return VORN::expression_t::createIdentifier(at, symbol);
    };
    const VORN::expression_t send = VORN::expression_t::createSync(at, channel("go"), 1);
    const VORN::expression_t receive = VORN::expression_t::createSync(at, channel("go"), 0);
    EXPECT_EQ(compiler.makeExpression(send).get(), Compiler::getConstant(1).get());
    EXPECT_EQ(compiler.makeExpression(receive).get(), Compiler::getConstant(-1).get());
    EXPECT_EQ(compiler.program()->size(), 0);

    const VORN::expression_t element = VORN::expression_t::createBinary(
        at, VORN::kind_t::ARRAY, channel("many"), VORN::expression_t::createConstant(at, 1), VORN::typedesc_t::CHANNEL);
    EXPECT_EQ(compiler.makeExpression(VORN::expression_t::createSync(at, element, 0))->evaluate(compiled.state), -3);
}

}  // namespace
}  // namespace compiler_test
