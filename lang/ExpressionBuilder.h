#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "lang/AbstractBuilder.h"
#include "lang/BuilderFragments.h"
#include "lang/Expression.h"
#include "lang/Symbol.h"
#include "lang/TimedAutomataSystem.h"
#include "lang/Type.h"

namespace VORN {

// The builder of expressions and types: it turns the readers' expression and
// type callbacks into expression and type handles on its two fragment
// stacks, resolves names against a stack of scopes that starts with the
// model record's global frame, and records errors, warnings, source
// positions and the scan position in that model record. Used on its own it
// reads a single expression (take it from getExpressions()); the system
// builder and the property builder derive from it.
//
// Nodes are stamped with the span marked last. A callback that finds too
// few fragments throws TypeException "Missing expression" and changes
// nothing. Faults in the model text either throw TypeException ("Unknown
// identifier: %s", "Identifier is undeclared or not a type name") or are
// recorded while building goes on with a placeholder ("Scalarset must have
// a size", "Invalid number of arguments for this type", "Invalid prefix",
// "Quantifier must range over scalar type", "%s has no member named %s",
// "%s is not a structure").
class ExpressionBuilder : public AbstractBuilder {
public:
    // The model record is not owned and must outlive the builder.
    explicit ExpressionBuilder(TimedAutomataSystem* system);
    ExpressionBuilder(const ExpressionBuilder&) = delete;
    ExpressionBuilder& operator=(const ExpressionBuilder&) = delete;
    // Releases the scopes, then the type fragments, then the expressions.
    ~ExpressionBuilder() override;

    // ---- positions and reports: into the model record ----

    void recordPosition(uint32_t position, uint32_t offset, uint32_t line, const char* path) override;
    // At the current span.
    void reportError(const char* message) override;
    void reportWarning(const char* message) override;
    // The model record's scan position, so that every builder over one
    // record continues where the last one stopped. Advancing throws
    // TypeException "Model text too large" where the record refuses to.
    int32_t textPosition() const override;
    void advanceTextPosition(size_t characters) override;

    // ---- names ----

    // True when the name resolves to a type name (base TYPEDEF).
    bool isTypeName(const char* name) override;
    // True when the name resolves to a location (base LOCATION, whatever its
    // urgent or committed flag).
    bool isLocationName(const char* name) override;

    // ---- types ----

    // A type by name with `rangeCount` bound expressions below it: "int"
    // without a range becomes int(-32767,32767) unless it is const, a scalar
    // set of size n ranges over 0 and n - 1, and "int" takes two bounds.
    void typeName(int prefix, const char* name, int rangeCount) override;

    // ---- expressions ----

    void exprFalse() override;
    void exprTrue() override;
    void exprId(const char* name) override;
    void exprNar(int value) override;
    void exprCallBegin() override;
    void exprCallEnd(int argCount) override;
    void exprArg(int index) override;
    void exprArray() override;
    void exprPostIncrement() override;
    void exprPreIncrement() override;
    void exprPostDecrement() override;
    void exprPreDecrement() override;
    void exprAssignment(int kind) override;
    void exprUnary(int kind) override;
    void exprBinary(int kind) override;
    void exprInlineIf() override;
    void exprComma() override;
    void exprDot(const char* name) override;
    void exprDeadlock() override;
    // The Begin callbacks take the type fragment on top (UNKNOWN when there
    // is none), open a scope that declares the bound name and keep it on a
    // side stack. The End callbacks close exactly that scope (with any scope
    // still open above it) and wrap the body on top; with no quantifier open
    // they throw "Missing expression" and change nothing, and with no body
    // they close the scope and then throw it.
    void exprForAllBegin(const char* name) override;
    void exprForAllEnd(const char* name) override;
    void exprExistsBegin(const char* name) override;
    void exprExistsEnd(const char* name) override;

    // False; the property builder answers true.
    virtual bool isPropertyBuilder() const;

    // ---- operations for derived builders ----

    // The expression stack: where a single parsed expression is taken from.
    ExpressionFragments& getExpressions() { return fragments_; }

    // A CONSTANT of type INT at the current span.
    expression_t makeConstant(int32_t value) const;

    // Looks the name up in the innermost scope and its parents; true and
    // the symbol in `symbol` when found.
    bool resolveName(const std::string& name, symbolref_t& symbol) const;

    // Makes `scope` the innermost scope.
    void pushScope(const scope_t& scope);
    // Closes the innermost scope; never the global frame.
    void popScope();
    // The number of open scopes, the global frame included (at least 1).
    size_t scopeDepth() const { return scopes_.size(); }
    // Closes scopes until `depth` are open, never fewer than 1.
    void restoreScopeDepth(size_t depth);

    // The depths of both fragment stacks, and dropping what lies above such
    // saved depths.
    fragment_depths_t fragmentDepths() const { return {fragments_.size(), typeFragments_.size()}; }
    void restoreFragmentDepths(const fragment_depths_t& depths);

    // The type with the flags of a declaration prefix (0 none, 1 const, 2
    // urgent, 4 broadcast, 6 urgent broadcast, 8 meta). A prefix that the
    // type's base does not take is recorded as "Invalid prefix" and the
    // type comes back unchanged.
    typedesc_t applyPrefix(int prefix, const typedesc_t& type);

protected:
    // Destroyed in reverse order: scopes first, then type fragments, then
    // expressions.
    ExpressionFragments fragments_;
    TimedAutomataSystem* system_;
    TypeFragments typeFragments_;
    std::deque<scope_t> scopes_;  // innermost at the back; the global frame at the front

private:
    // An open quantifier: the scope depth with its scope open, and the
    // expression depth below its body.
    struct OpenQuantifier {
        size_t scopeDepth;
        size_t expressionDepth;
    };

    void beginQuantifier(const char* name);
    void endQuantifier(int32_t kind);
    // Forgets the quantifiers whose scope is no longer open.
    void forgetClosedQuantifiers();
    // Replaces the top `count` expressions by `result`.
    void replaceTop(size_t count, const expression_t& result);

    std::vector<OpenQuantifier> quantifiers_;
};

}  // namespace VORN
