#pragma once

// Models for the type checker's tests: texts loaded into a fresh model record
// the way the loaders do it (parsed, then type-checked when the parse left
// no error), single expressions typed over such a record, and the findings
// written as "message @ the text they span".

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "lang/ExpressionBuilder.h"
#include "lang/TimedAutomataSystem.h"
#include "lang/parser/Parser.h"
#include "lang/parser/SystemBuilder.h"
#include "lang/parser/TypeChecker.h"

namespace typecheck_test {

using VORN::expression_t;
using VORN::kind_t;
using VORN::prefix_t;
using VORN::symbolref_t;
using VORN::typedesc_t;

// The name of the kind of a type, as the checker's tables name it.
inline std::string kindName(const typedesc_t& type) {
    static const struct {
        const typedesc_t* base;
        const char* name;
    } names[] = {
        {&typedesc_t::INT, "INT"},
        {&typedesc_t::BOOL, "BOOL"},
        {&typedesc_t::SCALAR, "SCALAR"},
        {&typedesc_t::CLOCK, "CLOCK"},
        {&typedesc_t::DIFF, "DIFF"},
        {&typedesc_t::COST, "COST"},
        {&typedesc_t::RATE, "RATE"},
        {&typedesc_t::INVARIANT, "INVARIANT"},
        {&typedesc_t::INVARIANT_WITH_RATE, "INVARIANT_WITH_RATE"},
        {&typedesc_t::GUARD, "GUARD"},
        {&typedesc_t::CONSTRAINT, "CONSTRAINT"},
        {&typedesc_t::RECORD, "RECORD"},
        {&typedesc_t::ARRAY, "ARRAY"},
        {&typedesc_t::CHANNEL, "CHANNEL"},
        {&typedesc_t::VOID, "VOID"},
        {&typedesc_t::FUNCTION, "FUNCTION"},
        {&typedesc_t::UNKNOWN, "UNKNOWN"},
    };
    for (const auto& entry : names) {
        if (*entry.base == type.getBase()) return entry.name;
    }
    return type.empty() ? "null" : "other";
}

class CheckedModel {
public:
    CheckedModel() = default;
    explicit CheckedModel(const std::string& text) { load(text); }
    CheckedModel(const CheckedModel&) = delete;
    CheckedModel& operator=(const CheckedModel&) = delete;

    // Parses a whole model into the record and, when that left no error,
    // lets the record traverse a type checker.
    void load(const std::string& text) {
        parse(text);
        if (!system.errorsPresent()) {
            VORN::TypeChecker checker(&system);
            system.traverse(checker);
        }
    }

    // Parses a whole model into the record without checking it.
    void parse(const std::string& text) {
        noteText(text);
        VORN::SystemBuilder builder(&system);
        VORN::parseText(text.c_str(), builder, true);
    }

    // Parses one expression over the record's global names and, when the
    // record holds no error, types it; `typed` receives whether typing
    // succeeded. Empty when the parse left no single expression.
    expression_t expression(const std::string& text, bool* typed = nullptr) {
        noteText(text);
        VORN::ExpressionBuilder builder(&system);
        VORN::parseText(text.c_str(), builder, true, VORN::S_EXPRESSION, "");
        VORN::ExpressionFragments& fragments = builder.getExpressions();
        if (fragments.size() != 1) return expression_t();
        expression_t parsed = fragments[0];
        if (!system.errorsPresent()) {
            VORN::TypeChecker checker(&system);
            const bool succeeded = checker.typeExpression(parsed);
            if (typed != nullptr) *typed = succeeded;
        }
        return parsed;
    }

    // Findings as "message @ spanned text", in record order.
    std::vector<std::string> errors() const { return describe(system.getErrors()); }
    std::vector<std::string> warnings() const { return describe(system.getWarnings()); }

    // The text a span covers, from the text it was parsed from.
    std::string spanned(int32_t start, int32_t end) const {
        for (auto text = texts_.rbegin(); text != texts_.rend(); ++text) {
            if (start < text->start) continue;
            const auto from = static_cast<size_t>(start - text->start);
            if (from > text->text.size() || end < start) return "?";
            return text->text.substr(from, static_cast<size_t>(end - start));
        }
        return "?";
    }

    // The symbol of a global name; fails the test when there is none.
    symbolref_t global(const std::string& name) const {
        symbolref_t symbol;
        EXPECT_TRUE(system.getGlobals().frame.resolve(name, symbol)) << name;
        return symbol;
    }

    VORN::TimedAutomataSystem system;

private:
    struct Text {
        int32_t start;
        std::string text;
    };

    void noteText(const std::string& text) { texts_.push_back(Text{system.getScanPosition(), text}); }

    std::vector<std::string> describe(const std::vector<VORN::diagnostic_t>& diagnostics) const {
        std::vector<std::string> out;
        for (const VORN::diagnostic_t& d : diagnostics) out.push_back(d.message + " @ " + spanned(d.start, d.end));
        return out;
    }

    std::vector<Text> texts_;
};

using Findings = std::vector<std::string>;

// A template and a system line that complete a model of declarations.
constexpr const char* kMinimalSystem = " process P() { state A; init A; } system P;";

// Declarations, and the errors that loading them with the minimal system
// gives.
struct DeclarationRow {
    const char* declarations;
    Findings errors;
};

inline void expectDeclarationErrors(std::initializer_list<DeclarationRow> rows) {
    for (const DeclarationRow& row : rows) {
        CheckedModel model(std::string(row.declarations) + kMinimalSystem);
        EXPECT_EQ(model.errors(), row.errors) << row.declarations;
    }
}

}  // namespace typecheck_test
