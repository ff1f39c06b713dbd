#pragma once

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "lang/Expression.h"

namespace lang_test {

using VORN::expression_t;
using VORN::kind_t;
using VORN::position_t;
using VORN::scope_t;
using VORN::symbolref_t;
using VORN::typedesc_t;

// Small hand-built trees over one root scope. Plain names are int symbols,
// made on first use; a and z are arrays of int; s is a record
// `struct { int a; }`; p is a process whose frame holds a location A; c is
// a channel and f a function.
class ExpressionFixture : public ::testing::Test {
protected:
    ExpressionFixture() {
        typedesc_t intArray = typedesc_t::createArray(range(0, 3), typedesc_t::INT);
        scope.addSymbol("a", intArray, nullptr);
        scope.addSymbol("z", intArray, nullptr);
        recordFields.addSymbol("a", typedesc_t::INT, nullptr);
        scope.addSymbol("s", typedesc_t::createRecord(recordFields), nullptr);
        processFrame.addSymbol("A", typedesc_t::LOCATION, nullptr);
        scope.addSymbol("p", typedesc_t::createProcess(processFrame), nullptr);
        scope.addSymbol("c", typedesc_t::CHANNEL, nullptr);
        scope.addSymbol("f", typedesc_t::createFunction(scope_t::create(), typedesc_t::INT), nullptr);
    }

    // The symbol of that name in the fixture's scope; an int symbol is
    // added for a name seen for the first time.
    symbolref_t sym(const std::string& name) {
        symbolref_t symbol;
        if (!scope.resolve(name, symbol)) symbol = scope.addSymbol(name, typedesc_t::INT, nullptr);
        return symbol;
    }

    static typedesc_t range(int32_t lower, int32_t upper) {
        return typedesc_t::createInteger(num(lower), num(upper));
    }

    expression_t id(const std::string& name) { return expression_t::createIdentifier(at, sym(name)); }
    static expression_t num(int32_t value) { return expression_t::createConstant(at, value); }
    static expression_t unary(int32_t kind, const expression_t& operand) {
        return expression_t::createUnary(at, kind, operand, typedesc_t::UNKNOWN);
    }
    static expression_t binary(int32_t kind, const expression_t& left, const expression_t& right) {
        return expression_t::createBinary(at, kind, left, right, typedesc_t::UNKNOWN);
    }
    static expression_t ternary(const expression_t& condition, const expression_t& then, const expression_t& other) {
        return expression_t::createTernary(at, kind_t::INLINEIF, condition, then, other, typedesc_t::UNKNOWN);
    }
    static expression_t nary(int32_t kind, const std::vector<expression_t>& operands) {
        return expression_t::createNary(at, kind, operands, typedesc_t::UNKNOWN);
    }
    static expression_t dot(const expression_t& owner, int32_t index) {
        return expression_t::createDot(at, owner, index, typedesc_t::UNKNOWN);
    }
    static expression_t sync(const expression_t& channel, int32_t direction) {
        return expression_t::createSync(at, channel, direction);
    }

    // The names of a set of symbols, sorted by name so that no check
    // depends on the address order of the set.
    static std::multiset<std::string> names(const std::set<symbolref_t>& symbols) {
        std::multiset<std::string> result;
        for (const symbolref_t& symbol : symbols) result.insert(symbol.getName());
        return result;
    }

    static constexpr position_t at{0, 0};
    scope_t scope = scope_t::create();
    scope_t recordFields = scope_t::create();
    scope_t processFrame = scope_t::create();
};

}  // namespace lang_test
