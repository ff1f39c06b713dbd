/*
 * Tests how the type checker fits initialisers to declared types. Many rows pair a declaration
 * with the exact list of errors expected, each written as the message, then @, then the source
 * text it points at. Other tests load a whole model and look at what is stored afterwards: the
 * rewritten initialiser, the constant valuation or a function's locals. One test calls
 * fitInitialiser directly, and the last builds an InitialiserException without any model.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/lang/parser/TypeCheckerFixture.h"

namespace typecheck_test {
namespace {

// The cast is unchecked, so the name must belong to a global variable; a function's data has
// another type, as the cast to funcdecl_t further down shows.
const VORN::vardecl_t& variable(const CheckedModel& model, const std::string& name) {
    return *static_cast<const VORN::vardecl_t*>(model.global(name).getDataConst());
}

TEST(Initialisers, ArraysGetOneElementPerCell) {
    // A nested list is judged on its own: in the 2 by 2 case the error points at { 3 }, not at the
    // outer braces. Array cells have no names, so x: 1 is refused at its value.
    expectDeclarationErrors({
        {"int a[3] = { 1, 2, 3 };", {}},
        {"int a[3] = { 1, 2 };", {"Missing fields in initialiser @ { 1, 2 }"}},
        {"int a[3] = { 1, 2, 3, 4 };", {"Excess elements in array initialiser @ { 1, 2, 3, 4 }"}},
        {"int a[3] = { x: 1, 2, 3 };", {"Unknown field specified in initialiser @ 1"}},
        {"int a[2][2] = { { 1, 2 }, { 3 } };", {"Missing fields in initialiser @ { 3 }"}},
        {"int a[2] = 1;", {"Invalid array initialiser @ 1"}},
        {"bool a[2] = { true, 2 > 1 };", {}},
        // A size of zero is exceeded by any element; a negative one, taken
        // as a huge unsigned count, is only ever missed.
        {"int a[0] = { 1 };",
         {"Invalid integer range @ 0", "Invalid array size @ 0", "Excess elements in array initialiser @ { 1 }"}},
        {"int a[-2] = { 1 };",
         {"Invalid integer range @ -2", "Invalid array size @ -2", "Missing fields in initialiser @ { 1 }"}},
    });
}

TEST(Initialisers, ArraysSizedByParametersOrScalarSetsCannotHaveOne) {
    // The size n is a parameter, so the template is refused even though the instance Q(1) would
    // make the single element fit. Arrays indexed by a scalar set are tried in the test that calls
    // fitInitialiser.
    expectDeclarationErrors({
        {"process Q(const int n) { int a[n] = { 1 }; state A; init A; } R = Q(1);",
         {"Arrays with parameterized size cannot have an initialiser @ { 1 }"}},
    });
}

TEST(Initialisers, IntegersAreRangeCheckedWhenConstant) {
    // Both ends of a range belong to it: 5 fits int[0,5], and -1 + 1 is computed to 0, the lower
    // end. A plain int is limited too, which 32768 exceeds. The parameter p has no known value
    // inside the template, so z = p passes although the instance supplies 9. Globals that read or
    // change a variable are refused as not constant.
    expectDeclarationErrors({
        {"int[0,5] x = 7;", {"Initialiser is out of range @ 7"}},
        {"int[0,5] x = 5;", {}},
        {"int[0,5] x = -1 + 1;", {}},
        {"bool f = 7;", {}},
        {"int x = 32768;", {"Initialiser is out of range @ 32768"}},
        {"process Q(const int p) { int[0,5] z = p; state A; init A; } R = Q(9);", {}},
        {"int i; int j = i;", {"Constant expression expected @ i"}},
        {"int i; const int j = i + 1;", {"Constant expression expected @ i + 1"}},
        {"int i; int j = i++;", {"Constant expression expected @ i++"}},
    });
}

TEST(Initialisers, RecordsAreMatchedFieldByField) {
    const char* record = "struct { int a; int b; } s = ";
    auto row = [&](const std::string& initialiser) { return std::string(record) + initialiser + ";"; };
    // Each row holds the initialiser and its expected errors, joined by a bar. An unnamed value
    // goes to the field after the previous one: in { b: 1, 2 } nothing follows b, so 2 is in
    // excess and a stays unset. In { a: 1, a: 2 } the repeat is reported at its value, and b is
    // still missing, hence two errors.
    const std::string rows[][2] = {
        {"{ b: 2, a: 1 }", ""},
        {"{ 1 }", "Incomplete initialiser @ { 1 }"},
        {"{ 1, 2, 3 }", "Excess elements in intialiser @ 3"},
        {"{ a: 1, a: 2 }", "Multiple initialisers for field @ 2|Incomplete initialiser @ { a: 1, a: 2 }"},
        {"{ c: 1 }", "Unknown field @ 1|Incomplete initialiser @ { c: 1 }"},
        {"{ b: 1, 2 }", "Excess elements in intialiser @ 2|Incomplete initialiser @ { b: 1, 2 }"},
        {"1", "Invalid initialiser for struct @ 1"},
        {"{ { 1 }, 2 }", "Invalid initialiser @ { 1 }"},
    };
    for (const auto& [initialiser, expected] : rows) {
        CheckedModel model(row(initialiser) + kMinimalSystem);
        std::string joined;
        // Joining keeps the order, so a row fails when the right errors come in the wrong
        // sequence.
        for (const std::string& error : model.errors()) joined += (joined.empty() ? "" : "|") + error;
        EXPECT_EQ(joined, expected) << initialiser;
    }
}

TEST(Initialisers, AreRewrittenIntoTheDeclaredShape) {
    CheckedModel model(
        "struct { int a; int b; } s = { b: 2, a: 1 };"
        " struct { int c[2]; bool d; } n = { d: true, c: { 3, 4 } };"
        " int m[2][2] = { { 1, 2 }, { 3, 4 } };"
        " typedef struct { int a; int b; } R; const R k = { b: 5, a: 6 }; R copy = k;" +
        std::string(kMinimalSystem));
    // Stops here on errors, because the checks below index into initialisers that must have been
    // rebuilt.
    ASSERT_EQ(model.errors(), Findings{});
    const VORN::vardecl_t& s = variable(model, "s");
    // Values are put into declaration order and the field names dropped: b: 2, a: 1 becomes 1 for
    // a, then 2 for b.
    EXPECT_EQ(s.initialiser.toString(), "{ 1, 2 }");
    EXPECT_EQ(s.initialiser.getType(), s.symbol.getType());
    const VORN::vardecl_t& n = variable(model, "n");
    // Reordering works at the outer level while the inner list keeps its own order; true is
    // printed as 1.
    EXPECT_EQ(n.initialiser.toString(), "{ { 3, 4 }, 1 }");
    // Symbol 0 is the field c, so the inner list must carry the type of that field and not one
    // made up from its elements.
    EXPECT_EQ(n.initialiser[0].getType(), n.symbol.getType().getRecordFields().getSymbol(0).getType());
    // A value of the same record type is taken as it is.
    EXPECT_EQ(variable(model, "copy").initialiser.toString(), "k");
    const VORN::vardecl_t& m = variable(model, "m");
    EXPECT_EQ(m.initialiser.getType(), m.symbol.getType());
    // The same holds for nested arrays: the row { 3, 4 } has the type of one row of m.
    EXPECT_EQ(m.initialiser[1].getType(), m.symbol.getType().getSub());
    // A rebuilt list keeps the span of the list it replaces.
    EXPECT_EQ(model.spanned(s.initialiser.getPosition().start, s.initialiser.getPosition().end), "{ b: 2, a: 1 }");
}

TEST(Initialisers, ConstantsEnterTheValuationInTheirRebuiltForm) {
    // The upper end of z's range is k[0], which is 3, so 4 is refused only if k is already in the
    // valuation when z is checked.
    CheckedModel model("const int k[2] = { 3, 4 }; int[0, k[0]] z = 4; const int j = k[1] + 1;" + std::string(kMinimalSystem));
    EXPECT_EQ(model.errors(), Findings{"Initialiser is out of range @ 4"});
    const auto& valuation = model.system.getConstantValuation();
    const expression_t k = valuation.at(model.global("k"));
    EXPECT_EQ(k.getType(), model.global("k").getType());
    // The valuation keeps the expression itself, not its result; with k[1] being 4, evaluating it
    // gives 5 below.
    EXPECT_EQ(valuation.at(model.global("j")).toString(), "k[1] + 1");
    // The valuation now serves every later evaluation.
    VORN::Interpreter interpreter(valuation);
    EXPECT_EQ(interpreter.evaluate(valuation.at(model.global("j"))), 5);
}

// The builder refuses initialisers for these, so the fit is called directly.
TEST(Initialisers, ClocksChannelsScalarsAndScalarIndexedArraysTakeNone) {
    CheckedModel model("clock x; chan c; typedef scalar[2] S; S s;" + std::string(kMinimalSystem));
    VORN::TypeChecker checker(&model.system);
    const expression_t one = model.expression("1");
    const typedesc_t scalar = model.global("s").getType();
    const typedesc_t scalarIndexed = typedesc_t::createArray(scalar, typedesc_t::INT);
    // The list has as many elements as the scalar set, two, so a refusal cannot come from a wrong
    // count.
    const expression_t braces = expression_t::createNary(one.getPosition(), kind_t::LIST, {one, one},
                                                         typedesc_t::createRecord(VORN::scope_t::create()));
    const struct {
        typedesc_t type;
        expression_t initialiser;
        const char* message;
    } rows[] = {
        {model.global("x").getType(), one, "Invalid initialiser"},
        {model.global("c").getType(), one, "Invalid initialiser"},
        {scalar, one, "Invalid initialiser"},
        {scalarIndexed, braces, "Arrays of scalarsets cannot have initialisers"},
    };
    // A refusal has to arrive as an exception that carries the very expression passed in; a normal
    // return is recorded as a failure and the loop goes on to the next row.
    for (const auto& row : rows) {
        try {
            checker.fitInitialiser(row.type, row.initialiser);
            ADD_FAILURE() << row.type.toString() << " took an initialiser";
        } catch (const VORN::InitialiserException& exception) {
            EXPECT_STREQ(exception.what(), row.message) << row.type.toString();
            EXPECT_TRUE(exception.getExpression().equal(row.initialiser));
        }
    }
}

TEST(Initialisers, LocalOnesNeedOnlyFitTheirType) {
    // Unlike a global, a local may start from g++ or from a variable, and r = g raises no range
    // error because g has no constant value. Constants are still range-checked, as q = 9 shows,
    // and a clock cannot initialise an int.
    CheckedModel model(
        "int g; clock x; void f() { int l = g++; int[0,3] r = g; int a[2] = { 1 }; int[0,3] q = 9;"
        " struct { int u; } w = { v: 1 }; int h = x; }" +
        std::string(kMinimalSystem));
    // The extra parentheses keep the macro from splitting the braced list at its commas. Errors
    // follow the order of the declarations, with two for w.
    EXPECT_EQ(model.errors(), (Findings{
                                  "Missing fields in initialiser @ { 1 }",
                                  "Initialiser is out of range @ 9",
                                  "Unknown field @ 1",
                                  "Incomplete initialiser @ { v: 1 }",
                                  "Invalid initialiser @ x",
                              }));
    const VORN::funcdecl_t& f = *static_cast<const VORN::funcdecl_t*>(model.global("f").getDataConst());
    // The first local is l, whose initialiser stays as written.
    EXPECT_EQ(f.locals.front().initialiser.toString(), "g++");
}

TEST(InitialiserException, KeepsItsExpressionAndCutsItsMessage) {
    const expression_t expression = expression_t::createConstant(VORN::position_t{1, 2}, 3);
    // The message is longer than the exception can hold: of 300 characters the first 255 remain,
    // and what() still ends properly as a C string.
    const std::string longMessage(300, 'm');
    const VORN::InitialiserException exception(expression, longMessage.c_str());
    EXPECT_EQ(std::string(exception.what()), std::string(255, 'm'));
    EXPECT_TRUE(exception.getExpression().equal(expression));
}

}  // namespace
}  // namespace typecheck_test
