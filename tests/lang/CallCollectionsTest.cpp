/*
 * Tests which symbols an expression tree reports as changed and as depended on when it contains
 * function calls. The fixture declares f, whose record carries hand-written sets, and bare, which
 * has the same type but no record, so the two sources of a call's effects can be told apart. The
 * first test asks expressions directly; the second sends the collecting visitors over a whole
 * statement body.
 */
#include <gtest/gtest.h>

#include "lang/StatementVisitor.h"
#include "lang/TimedAutomataSystem.h"
#include "tests/lang/ExpressionFixture.h"
#include "tests/lang/StatementFixture.h"

namespace lang_test {
namespace {

using namespace VORN;
using Names = std::multiset<std::string>;

// f(int &a, int b, const int &c), whose record says it changes g and reads h.
class CallCollections : public ExpressionFixture {
protected:
    CallCollections() {
        // This is a handle to the system's global frame, so adding bare through it below changes
        // that frame itself.
        scope = system.getGlobals().frame;
        scope_t parameters = scope_t::create();
        parameters.addSymbol("a", typedesc_t::INT.setPrefix(true, prefix_t::REFERENCE), nullptr);
        parameters.addSymbol("b", typedesc_t::INT, nullptr);
        parameters.addSymbol("c", typedesc_t::INT.setPrefix(true, prefix_t::REFERENCE | prefix_t::CONSTANT), nullptr);
        funcdecl_t* function = nullptr;
        system.newFunction(system.getGlobals(), typedesc_t::createFunction(parameters, typedesc_t::INT), "f", function);
        // The sets are written straight into the record that newFunction handed back. No argument
        // is called g or h, so those names can reach a result through the record alone.
        function->changes = {sym("g")};
        function->depends = {sym("h")};
        // A function symbol without a record.
        scope.addSymbol("bare", typedesc_t::createFunction(parameters, typedesc_t::INT), nullptr);
    }

    // The callee is operand 0 and the arguments follow: call("f", {"x", "y", "z"}) is a FUNCALL
    // with the four operands f, x, y, z.
    expression_t call(const std::string& callee, const std::vector<std::string>& arguments) {
        std::vector<expression_t> operands = {id(callee)};
        for (const std::string& argument : arguments) operands.push_back(id(argument));
        return nary(kind_t::FUNCALL, operands);
    }

    static Names changesOf(const expression_t& tree) {
        std::set<symbolref_t> symbols;
        tree.collectChanges(symbols);
        return names(symbols);
    }

    static Names dependenciesOf(const expression_t& tree) {
        std::set<symbolref_t> symbols;
        tree.collectDependencies(symbols);
        return names(symbols);
    }

    TimedAutomataSystem system;
};

TEST_F(CallCollections, CallsAddTheRecordsSetsAndReferenceArguments) {
    expression_t threeArguments = call("f", {"x", "y", "z"});
    // x is bound to the non-constant reference a and counts as changed; y goes by value and z by
    // constant reference, so they count as read only.
    EXPECT_EQ(changesOf(threeArguments), (Names{"g", "x"}));
    EXPECT_EQ(dependenciesOf(threeArguments), (Names{"f", "x", "y", "z", "h"}));
    // Parameters without an argument are passed over.
    EXPECT_EQ(changesOf(call("f", {"x"})), (Names{"g", "x"}));
    expression_t element = binary(kind_t::ARRAY, id("a"), id("i"));
    // Assigning to an array element changes the array a, not its index i, and the call on the
    // right adds its own changes.
    EXPECT_EQ(changesOf(binary(kind_t::ASSIGN, element, threeArguments)), (Names{"a", "g", "x"}));
    // Without a record even the argument of a reference parameter is not reported, yet an
    // assignment inside an argument still is, as the next check shows.
    EXPECT_EQ(changesOf(call("bare", {"x", "y"})), Names{});
    EXPECT_EQ(changesOf(nary(kind_t::FUNCALL, {id("bare"), binary(kind_t::ASSIGN, id("x"), num(1))})), (Names{"x"}));
    EXPECT_EQ(dependenciesOf(call("bare", {"x"})), (Names{"bare", "x"}));
    EXPECT_TRUE(threeArguments.changesVariable({sym("g")}));
    EXPECT_TRUE(threeArguments.dependsOn({sym("h")}));
}

TEST_F(CallCollections, VisitorsCollectOverAFunctionBody) {
    auto body = block(exprStatement(binary(kind_t::ASSIGN, id("x"), id("y"))),
                      ifStatement(id("k"), returnStatement()), exprStatement(call("f", {"x", "y", "z"})),
                      returnStatement());
    // The visitors write into these sets, which must therefore outlive them.
    std::set<symbolref_t> changes, dependencies;
    CollectChangesVisitor collectChanges(changes);
    CollectDependenciesVisitor collectDependencies(dependencies);
    body->accept(collectChanges);
    body->accept(collectDependencies);
    EXPECT_EQ(names(changes), (Names{"x", "g"}));
    // k appears in the if condition alone, so finding it shows that conditions are visited too.
    EXPECT_EQ(names(dependencies), (Names{"x", "y", "k", "f", "z", "h"}));
}

}  // namespace
}  // namespace lang_test
