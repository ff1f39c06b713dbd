/*
 * Covers type descriptors: the text they print, the fields their factories fill in, and how
 * prefixes are added and removed. Built-in types are shared constants that are compared by
 * identity, while the factories and setPrefix yield new nodes that point back to a base. Code that
 * wants to know the kind of a type therefore has to compare its base, not the descriptor itself.
 * The fixture supplies the expressions used as range bounds and array sizes.
 */
#include <gtest/gtest.h>

#include "tests/lang/ExpressionFixture.h"

namespace lang_test {
namespace {

using VORN::prefix_t;

class Type : public ExpressionFixture {};

struct TypeRow {
    typedesc_t type;
    std::string text;
};

TEST_F(Type, PrintsTypeTexts) {
    // The upper bound is a name rather than a number, which shows that bounds are printed as
    // expressions and not evaluated.
    typedesc_t zeroToN = typedesc_t::createInteger(num(0), id("N"));
    scope_t fields = scope_t::create();
    fields.addSymbol("x", typedesc_t::INT, nullptr);
    fields.addSymbol("y", typedesc_t::BOOL, nullptr);
    // For nested arrays the element type comes first and then the sizes from the outermost
    // inwards, so the outer int(0,1) precedes the inner int(0,2). A reference mark stands before
    // the sizes, and a constant prefix leaves no mark. If one bound is missing, the range is
    // dropped and plain "int" remains.
    const std::vector<TypeRow> rows = {
        {typedesc_t(), "null"},
        {typedesc_t::INT, "int"},
        {zeroToN, "int(0,N)"},
        {zeroToN.setPrefix(true, prefix_t::REFERENCE), "int(0,N)&"},
        {range(-32767, 32767), "int(-32767,32767)"},
        {typedesc_t::createScalarSet(num(0), binary(kind_t::MINUS, id("n"), num(1))), "scalar(0,n - 1)"},
        {range(0, 5).setPrefix(true, prefix_t::CONSTANT), "int(0,5)"},
        {typedesc_t::createArray(range(0, 1), typedesc_t::createRecord(fields)), "struct { int x; bool y; }[int(0,1)]"},
        {typedesc_t::createArray(range(0, 4), range(0, 5)), "int[int(0,4)]"},
        {typedesc_t::createArray(range(0, 1), typedesc_t::createArray(range(0, 2), typedesc_t::BOOL)),
         "bool[int(0,1)][int(0,2)]"},
        {typedesc_t::createArray(range(0, 2), typedesc_t::INT).setPrefix(true, prefix_t::REFERENCE), "int&[int(0,2)]"},
        {typedesc_t::createInteger(num(0), expression_t()), "int"},
    };
    for (const TypeRow& row : rows) EXPECT_EQ(row.type.toString(), row.text);
}

TEST_F(Type, NamesEveryBaseType) {
    // Types without a text of their own print "unknown" instead of failing. That includes void and
    // a type name, even when the latter wraps int.
    const std::vector<TypeRow> rows = {
        {typedesc_t::VOID, "unknown"},
        {typedesc_t::TYPEDEF, "unknown"},
        {typedesc_t::INSTANCE, "unknown"},
        {typedesc_t::COST, "unknown"},
        {typedesc_t::RATE, "unknown"},
        {typedesc_t::INVARIANT_WITH_RATE, "unknown"},
        {typedesc_t::UNKNOWN, "unknown"},
        {typedesc_t::createTypeName(typedesc_t::INT), "unknown"},
        {typedesc_t::BOOL, "bool"},
        {typedesc_t::CLOCK, "clock"},
        {typedesc_t::CHANNEL, "channel"},
        {typedesc_t::GUARD, "guard"},
        {typedesc_t::INVARIANT, "invariant"},
        {typedesc_t::DIFF, "diff"},
        {typedesc_t::CONSTRAINT, "constraint"},
        {typedesc_t::LOCATION, "location"},
        {typedesc_t::createProcess(scope_t::create()), "process"},
        {typedesc_t::createTemplate(scope_t::create()), "template"},
        {typedesc_t::createFunction(scope_t::create(), typedesc_t::VOID), "function"},
        {typedesc_t::SCALAR, "scalar"},
    };
    for (const TypeRow& row : rows) EXPECT_EQ(row.type.toString(), row.text);
}

TEST_F(Type, FactoriesSetTheirFieldsAndBuiltinsAreTheirOwnBase) {
    const std::vector<typedesc_t> builtins = {
        typedesc_t::INT,      typedesc_t::BOOL,       typedesc_t::CLOCK,    typedesc_t::CHANNEL,
        typedesc_t::SCALAR,   typedesc_t::RECORD,     typedesc_t::ARRAY,    typedesc_t::FUNCTION,
        typedesc_t::TEMPLATE, typedesc_t::PROCESS,    typedesc_t::INSTANCE, typedesc_t::LOCATION,
        typedesc_t::TYPEDEF,  typedesc_t::VOID,       typedesc_t::CONSTRAINT, typedesc_t::GUARD,
        typedesc_t::INVARIANT, typedesc_t::INVARIANT_WITH_RATE, typedesc_t::DIFF, typedesc_t::RATE,
        typedesc_t::COST,     typedesc_t::UNKNOWN,
    };
    for (size_t i = 0; i < builtins.size(); ++i) {
        EXPECT_EQ(builtins[i].getBase(), builtins[i]);
        // Starting j below i compares each pair once. Two equal built-ins would make checks
        // against them ambiguous.
        for (size_t j = 0; j < i; ++j) EXPECT_NE(builtins[i], builtins[j]);
    }

    scope_t parameters = scope_t::create();
    typedesc_t function = typedesc_t::createFunction(parameters, typedesc_t::BOOL);
    EXPECT_EQ(function.getBase(), typedesc_t::FUNCTION);
    EXPECT_EQ(function.getParameters(), parameters);
    EXPECT_EQ(function.getReturnType(), typedesc_t::BOOL);
    typedesc_t size = range(0, 2);
    typedesc_t array = typedesc_t::createArray(size, typedesc_t::CLOCK);
    // The size of an array is itself a type, here an integer range, and the same node that was
    // passed in comes back.
    EXPECT_EQ(array.getArraySize(), size);
    EXPECT_EQ(array.getSub(), typedesc_t::CLOCK);
    auto [lower, upper] = size.getRange();
    EXPECT_EQ(lower.getValue(), 0);
    EXPECT_EQ(upper.getValue(), 2);
    // Asking a type without bounds for its range gives empty expressions, so callers can test for
    // them instead of catching an exception.
    EXPECT_TRUE(array.getRange().first.empty());
    EXPECT_EQ(typedesc_t::createScalarSet(num(0), num(1)).getBase(), typedesc_t::SCALAR);
    EXPECT_EQ(typedesc_t::createRecord(parameters).getRecordFields(), parameters);
}

// setPrefix makes a new node: the expression builder relies on a prefixed
// INT no longer being INT itself, while its base still is.
TEST_F(Type, SetPrefixCopiesAndLeavesTheOriginal) {
    // Prefixes are bits, so one call can set several of them together.
    typedesc_t constant = typedesc_t::INT.setPrefix(true, prefix_t::CONSTANT | prefix_t::META);
    EXPECT_NE(constant, typedesc_t::INT);
    EXPECT_EQ(constant.getBase(), typedesc_t::INT);
    EXPECT_TRUE(constant.hasPrefix(prefix_t::CONSTANT));
    // A query with several bits is true as soon as one of them is set: URGENT was never added,
    // META was.
    EXPECT_TRUE(constant.hasPrefix(prefix_t::META | prefix_t::URGENT));
    EXPECT_FALSE(typedesc_t::INT.hasPrefix(prefix_t::CONSTANT));

    // Clearing touches only the named bit and again works on a copy, so META survives and the
    // source keeps its CONSTANT.
    typedesc_t cleared = constant.setPrefix(false, prefix_t::CONSTANT);
    EXPECT_FALSE(cleared.hasPrefix(prefix_t::CONSTANT));
    EXPECT_TRUE(cleared.hasPrefix(prefix_t::META));
    EXPECT_TRUE(constant.hasPrefix(prefix_t::CONSTANT));

    // The copy must also carry over the contents of the node; a prefixed record that lost its
    // fields would be useless for member lookup.
    scope_t fields = scope_t::create();
    typedesc_t record = typedesc_t::createRecord(fields).setPrefix(true, prefix_t::CONSTANT);
    EXPECT_EQ(record.getRecordFields(), fields);
}

}  // namespace
}  // namespace lang_test
