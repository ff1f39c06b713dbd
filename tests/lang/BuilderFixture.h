#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lang/ExpressionBuilder.h"
#include "tests/lang/CallbackScript.h"

namespace lang_test {

using VORN::expression_t;
using VORN::kind_t;
using VORN::scope_t;
using VORN::typedesc_t;

// The messages of recorded errors, in order.
using Errors = std::vector<std::string>;

// An expression builder whose stacks the tests may read.
class InspectableBuilder : public VORN::ExpressionBuilder {
public:
    using ExpressionBuilder::ExpressionBuilder;

    VORN::TypeFragments& types() { return typeFragments_; }
    const VORN::expression_t& top() { return fragments_[0]; }
};

// A fresh model record whose global frame holds `int x`, `int i`,
// `int a[4]`, `struct { int a; int b[2]; } s`, a process `p` whose frame
// holds a location `A`, a function `f(int, int)` returning int(0,5), and a
// type name `T` for int(0,5); an expression builder over it.
class BuilderFixture : public ::testing::Test {
protected:
    BuilderFixture() {
        using VORN::typedesc_t;
        VORN::scope_t globals = model.system.getGlobals().frame;
        globals.addSymbol("x", typedesc_t::INT, nullptr);
        globals.addSymbol("i", typedesc_t::INT, nullptr);
        globals.addSymbol("a", typedesc_t::createArray(range(0, 3), typedesc_t::INT), nullptr);
        VORN::scope_t fields = VORN::scope_t::create();
        fields.addSymbol("a", typedesc_t::INT, nullptr);
        fields.addSymbol("b", typedesc_t::createArray(range(0, 1), typedesc_t::INT), nullptr);
        globals.addSymbol("s", typedesc_t::createRecord(fields), nullptr);
        VORN::scope_t processFrame = VORN::scope_t::create();
        processFrame.addSymbol("A", typedesc_t::LOCATION, nullptr);
        globals.addSymbol("p", typedesc_t::createProcess(processFrame), nullptr);
        VORN::scope_t parameters = VORN::scope_t::create();
        parameters.addSymbol("u", typedesc_t::INT, nullptr);
        parameters.addSymbol("v", typedesc_t::INT, nullptr);
        globals.addSymbol("f", typedesc_t::createFunction(parameters, range(0, 5)), nullptr);
        globals.addSymbol("T", typedesc_t::createTypeName(range(0, 5)), nullptr);
        // Scopes hold their symbols, and types hold their frames: the local
        // handles may go.
    }

    static VORN::typedesc_t range(int32_t lower, int32_t upper) {
        return VORN::typedesc_t::createInteger(VORN::expression_t::createConstant({0, 0}, lower),
                                               VORN::expression_t::createConstant({0, 0}, upper));
    }

    VORN::symbolref_t global(const std::string& name) {
        VORN::symbolref_t symbol;
        EXPECT_TRUE(model.system.getGlobals().frame.resolve(name, symbol)) << name;
        return symbol;
    }

    void play(std::string_view script) { model.play(script); }
    std::vector<std::string> errors() const { return model.errors(); }
    InspectableBuilder& builder() { return model.builder; }
    VORN::ExpressionFragments& expressions() { return model.builder.getExpressions(); }

    ScriptedModel<InspectableBuilder> model;
};

}  // namespace lang_test
