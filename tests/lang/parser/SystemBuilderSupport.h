#pragma once

// A fresh model record with a system builder over it, texts parsed into it,
// and lookups of what the builder made.

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "lang/Statement.h"
#include "lang/TimedAutomataSystem.h"
#include "lang/parser/Parser.h"
#include "lang/parser/SystemBuilder.h"
#include "tests/lang/CallbackScript.h"

namespace system_builder_test {

using VORN::automaton_t;
using VORN::expression_t;
using VORN::funcdecl_t;
using VORN::kind_t;
using VORN::prefix_t;
using VORN::scope_t;
using VORN::symbolref_t;
using VORN::typedesc_t;

// A system builder that also notes the height of its type stack and the
// depth of its scope stack as each text leaves them, before `textEnd`
// tidies up: balanced callbacks leave both where they were.
class InspectableSystemBuilder : public VORN::SystemBuilder {
public:
    using SystemBuilder::SystemBuilder;

    void textEnd() noexcept override {
        typesLeftByText = typeFragments_.size();
        scopesLeftByText = scopeDepth();
        SystemBuilder::textEnd();
    }

    size_t typeHeight() const { return typeFragments_.size(); }
    const scope_t& innermostScope() const { return scopes_.back(); }

    size_t typesLeftByText = 0;
    size_t scopesLeftByText = 0;
};

class Model {
public:
    Model() : builder(std::make_unique<InspectableSystemBuilder>(&system)) {}

    // Parses the text as `part` in the new syntax (or the old one).
    int parse(const std::string& text, VORN::parse_part_t part = VORN::S_DECLARATION, bool newSyntax = true) {
        return VORN::parseText(text.c_str(), *builder, newSyntax, part, "");
    }
    // Plays builder callbacks directly, as the XML model reader makes them.
    void play(std::string_view script) { lang_test::playScript(*builder, script); }

    std::vector<std::string> errors() const {
        std::vector<std::string> messages;
        for (const VORN::diagnostic_t& error : system.getErrors()) messages.push_back(error.message);
        return messages;
    }

    // The symbol the name resolves to from the global frame; fails the test
    // when there is none.
    symbolref_t global(const std::string& name) const {
        symbolref_t symbol;
        EXPECT_TRUE(system.getGlobals().frame.resolve(name, symbol)) << name;
        return symbol;
    }
    bool declaredGlobally(const std::string& name) const {
        return system.getGlobals().frame.getIndexOf(name) != -1;
    }

    // The last template of that name; fails the test when there is none.
    automaton_t& templateNamed(const std::string& name) {
        automaton_t* found = nullptr;
        for (automaton_t& candidate : system.getTemplates()) {
            if (candidate.symbol.getName() == name) found = &candidate;
        }
        if (found == nullptr) throw std::runtime_error("no template " + name);
        return *found;
    }

    // The function record a symbol of the scope names.
    static funcdecl_t& functionIn(const scope_t& frame, const std::string& name) {
        symbolref_t symbol;
        if (!frame.resolve(name, symbol) || symbol.getType().getBase() != typedesc_t::FUNCTION) {
            throw std::runtime_error("no function " + name);
        }
        return *static_cast<funcdecl_t*>(symbol.getData());
    }
    funcdecl_t& function(const std::string& name) const { return functionIn(system.getGlobals().frame, name); }

    VORN::TimedAutomataSystem system;
    std::unique_ptr<InspectableSystemBuilder> builder;
};

// The names of a scope's symbols, in order.
inline std::vector<std::string> namesOf(const scope_t& scope) {
    std::vector<std::string> names;
    for (uint32_t i = 0; i < scope.getSize(); ++i) names.push_back(scope.getSymbol(i).getName());
    return names;
}

// The names of a function's local variables, in order.
inline std::vector<std::string> localsOf(const funcdecl_t& function) {
    std::vector<std::string> names;
    for (const VORN::vardecl_t& local : function.locals) names.push_back(local.symbol.getName());
    return names;
}

// The statements of a block, in order.
inline std::vector<VORN::Statement*> statementsOf(const VORN::BlockStatement& block) {
    std::vector<VORN::Statement*> statements;
    for (const auto& statement : block) statements.push_back(statement.get());
    return statements;
}

// The text of the expression of an expression statement.
inline std::string expressionOf(const VORN::Statement* statement) {
    const auto* expression = dynamic_cast<const VORN::ExprStatement*>(statement);
    return expression ? expression->expression.toString() : "(not an expression statement)";
}

inline std::string lowerBound(const typedesc_t& type) { return type.getRange().first.toString(); }
inline std::string upperBound(const typedesc_t& type) { return type.getRange().second.toString(); }

}  // namespace system_builder_test
