/*
 * Checks how the builder makes a type out of a name, a prefix number and the bounds waiting on the
 * expression stack. In a script, typeName is followed by the prefix, the name and the number of
 * bounds, and it leaves one type on the type stack even after an error. The tables use a fresh
 * model for each row and compare the type's text, its prefix bits, the errors and what remains on
 * the stacks. Bases that the scripts do not reach are given to applyPrefix directly, and the last
 * test asks which names stand for types or locations.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/lang/BuilderFixture.h"

namespace lang_test {
namespace {

using VORN::prefix_t;

// The prefix bits set on a type.
int32_t bitsOf(const typedesc_t& type) {
    int32_t bits = 0;
    // Tries the single bits 1, 2, 4 and so on up to LOSING. A prefix with a higher bit would go
    // unnoticed here, so this limit has to move if one is added.
    for (int32_t bit = 1; bit <= prefix_t::LOSING; bit <<= 1) {
        if (type.hasPrefix(bit)) bits |= bit;
    }
    return bits;
}

class TypeNameTest : public lang_test::BuilderFixture {};

TEST_F(TypeNameTest, TypesByNamePrefixAndRange) {
    const int32_t urgent = prefix_t::URGENT;
    const int32_t broadcast = prefix_t::BROADCAST;
    // Prefix 1 is const, 2 urgent, 4 broadcast and 8 meta, and 6 sets both urgent and broadcast.
    // An int without bounds gets the range -32767 to 32767, unless it is const, when it has none.
    // A refused prefix leaves no bits set but keeps the type, and a wrong number of bounds gives
    // the type without them.
    const struct {
        const char* script;
        const char* type;
        int32_t bits;
        Errors errors;
        // A known type consumes its bounds even when their number is wrong. A name that is no type
        // leaves them: after "typeName 0 foo 2" both numbers are still stacked.
        size_t expressionsAfter;
    } rows[] = {
        {"typeName 0 int 0", "int(-32767,32767)", 0, {}, 0},
        {"typeName 1 int 0", "int", prefix_t::CONSTANT, {}, 0},
        {"typeName 8 int 0", "int(-32767,32767)", prefix_t::META, {}, 0},
        {"exprNar 0; exprNar 10; typeName 0 int 2", "int(0,10)", 0, {}, 0},
        {"exprNar 0; exprNar 10; typeName 1 int 2", "int(0,10)", prefix_t::CONSTANT, {}, 0},
        {"exprNar 5; typeName 0 scalar 1", "scalar(0,5 - 1)", 0, {}, 0},
        {"exprNar 1; exprNar 5; typeName 0 scalar 2", "scalar", 0, {"Scalarset must have a size"}, 0},
        {"typeName 0 scalar 0", "scalar", 0, {"Scalarset must have a size"}, 0},
        {"exprNar 5; typeName 0 int 1", "int", 0, {"Invalid number of arguments for this type"}, 0},
        {"exprNar 1; exprNar 2; typeName 0 foo 2", "unknown", 0, {"Identifier is undeclared or not a type name"}, 2},
        {"exprNar 1; exprNar 2; typeName 0 x 2", "unknown", 0, {"Identifier is undeclared or not a type name"}, 2},
        {"exprNar 1; exprNar 2; typeName 0 T 2", "int(0,5)", 0, {"Invalid number of arguments for this type"}, 0},
        {"typeName 0 T 0", "int(0,5)", 0, {}, 0},
        {"typeName 2 int 0", "int(-32767,32767)", 0, {"Invalid prefix"}, 0},
        {"typeName 3 int 0", "int(-32767,32767)", 0, {"Invalid prefix"}, 0},
        {"typeName 0 chan 0", "channel", 0, {}, 0},
        {"typeName 2 chan 0", "channel", urgent, {}, 0},
        {"typeName 4 chan 0", "channel", broadcast, {}, 0},
        {"typeName 6 chan 0", "channel", urgent | broadcast, {}, 0},
        {"typeName 1 chan 0", "channel", 0, {"Invalid prefix"}, 0},
        {"typeName 8 chan 0", "channel", 0, {"Invalid prefix"}, 0},
        {"typeName 1 clock 0", "clock", 0, {"Invalid prefix"}, 0},
        {"typeName 1 void 0", "unknown", 0, {"Invalid prefix"}, 0},
        {"typeName 8 bool 0", "bool", prefix_t::META, {}, 0},
        {"typeName 1 bool 0", "bool", prefix_t::CONSTANT, {}, 0},
    };
    for (const auto& row : rows) {
        lang_test::ScriptedModel<lang_test::InspectableBuilder> fresh;
        // T is a type name and x a variable, so the rows cover a name that is declared but is no
        // type as well as foo, which is not declared at all. Both get the same message.
        fresh.system.getGlobals().frame.addSymbol("T", typedesc_t::createTypeName(range(0, 5)), nullptr);
        fresh.system.getGlobals().frame.addSymbol("x", typedesc_t::INT, nullptr);
        fresh.play(row.script);
        SCOPED_TRACE(row.script);
        // One type is there after a failure too, so a later callback that takes a type finds one.
        ASSERT_EQ(fresh.builder.types().size(), 1u);
        const typedesc_t type = fresh.builder.types()[0].type;
        EXPECT_EQ(fresh.builder.types()[0].labelText(), nullptr);
        EXPECT_EQ(bitsOf(type), row.bits);
        EXPECT_EQ(fresh.errors(), row.errors);
        EXPECT_EQ(fresh.builder.getExpressions().size(), row.expressionsAfter);
        EXPECT_EQ(type.toString(), row.type);
        // VOID prints as "unknown", so the text alone does not show which type came back.
        if (row.errors == Errors{"Identifier is undeclared or not a type name"}) {
            EXPECT_EQ(type, typedesc_t::VOID);
        }
    }
}

TEST_F(TypeNameTest, RangesAndIdentityOfTheBuiltInTypes) {
    play("typeName 1 int 0");
    // Index 0 is the newest type, as the later reads in this test rely on.
    const typedesc_t constant = builder().types()[0].type;
    // The prefix makes a type that differs from INT, though its base is still INT and it has no
    // bounds.
    EXPECT_NE(constant, typedesc_t::INT);
    EXPECT_EQ(constant.getBase(), typedesc_t::INT);
    EXPECT_TRUE(constant.getRange().first.empty());

    play("markSpan 3 9; exprNar 7; typeName 0 scalar 1");
    const typedesc_t scalar = builder().types()[0].type;
    EXPECT_EQ(scalar.getBase(), typedesc_t::SCALAR);
    // A scalar of size 7 runs from 0 to 7 - 1. The upper bound stays a MINUS node over the size
    // expression and is not reduced to 6.
    const auto [lower, upper] = scalar.getRange();
    EXPECT_EQ(lower.getValue(), 0);
    EXPECT_EQ(upper.getKind(), VORN::kind_t::MINUS);
    EXPECT_EQ(upper.getType(), typedesc_t::UNKNOWN);
    EXPECT_EQ(upper[0].getValue(), 7);
    // The subtraction has no text of its own in the source, so it starts where the size starts.
    EXPECT_EQ(upper.getPosition().start, upper[0].getPosition().start);

    play("exprNar 2; exprNar 4; typeName 0 int 2");
    const auto bounds = builder().types()[0].type.getRange();
    EXPECT_EQ(bounds.first.getValue(), 2);
    EXPECT_EQ(bounds.second.getValue(), 4);
    EXPECT_TRUE(errors().empty());
}

TEST_F(TypeNameTest, PrefixesByBase) {
    // One empty scope serves as the parameters or fields of the templates, functions and records
    // below, since a prefix does not depend on them.
    VORN::scope_t empty = VORN::scope_t::create();
    // Locations, templates and functions refuse even prefix 0, while a plain scalar accepts 0 but
    // not const. The number is judged as a whole: 7 on an int contains const, which an int may
    // have, and 5 on a channel contains broadcast, but the other bits make both invalid.
    const struct {
        const char* what;
        typedesc_t type;
        int prefix;
        int32_t bits;  // -1: "Invalid prefix"
    } rows[] = {
        {"location", typedesc_t::LOCATION, 0, -1},
        {"template", typedesc_t::createTemplate(empty), 0, -1},
        {"function", typedesc_t::createFunction(empty, typedesc_t::INT), 0, -1},
        {"array const", typedesc_t::createArray(range(0, 1), typedesc_t::INT), 1, prefix_t::CONSTANT},
        {"record meta", typedesc_t::createRecord(empty), 8, prefix_t::META},
        {"record urgent", typedesc_t::createRecord(empty), 2, -1},
        {"scalar plain", typedesc_t::SCALAR, 0, 0},
        {"scalar const", typedesc_t::SCALAR, 1, -1},
        {"int 7", typedesc_t::INT, 7, -1},
        {"channel 5", typedesc_t::CHANNEL, 5, -1},
    };
    for (const auto& row : rows) {
        lang_test::ScriptedModel<lang_test::InspectableBuilder> fresh;
        const typedesc_t result = fresh.builder.applyPrefix(row.prefix, row.type);
        if (row.bits < 0) {
            EXPECT_EQ(fresh.errors(), Errors{"Invalid prefix"}) << row.what;
            // A refused prefix hands back the type it was given, with none of the bits applied.
            EXPECT_EQ(result, row.type) << row.what;
        } else {
            EXPECT_TRUE(fresh.errors().empty()) << row.what;
            EXPECT_EQ(bitsOf(result), row.bits) << row.what;
            EXPECT_EQ(result.getBase(), row.type.getBase()) << row.what;
        }
    }
}

TEST_F(TypeNameTest, TypeAndLocationNames) {
    VORN::scope_t globals = model.system.getGlobals().frame;
    globals.addSymbol("L", typedesc_t::LOCATION, nullptr);
    // A location with a prefix must still count as a location, so the lookup has to see past the
    // prefix.
    globals.addSymbol("U", typedesc_t::LOCATION.setPrefix(true, prefix_t::URGENT), nullptr);
    EXPECT_TRUE(builder().isTypeName("int"));
    EXPECT_TRUE(builder().isTypeName("T"));
    EXPECT_FALSE(builder().isTypeName("x"));
    // A name that is not declared is simply no type and no location.
    EXPECT_FALSE(builder().isTypeName("nothing"));
    EXPECT_TRUE(builder().isLocationName("L"));
    EXPECT_TRUE(builder().isLocationName("U"));
    EXPECT_FALSE(builder().isLocationName("x"));
    EXPECT_FALSE(builder().isLocationName("nothing"));
    EXPECT_FALSE(builder().isPropertyBuilder());
}

}  // namespace
}  // namespace lang_test
