#pragma once

#include <cstdint>
#include <exception>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "lang/Expression.h"
#include "lang/Interpreter.h"
#include "lang/Statement.h"
#include "lang/StatementVisitor.h"
#include "lang/SystemVisitor.h"
#include "lang/TimedAutomataSystem.h"
#include "lang/Type.h"

namespace VORN {

// Collects the persistent variables of a model: the variables whose
// assignments outlive the expression that makes them. These are the
// non-constant global and template variables, the template parameters that
// are references or not constant, and the template-set parameters that are
// not constant (each index of a template set is laid out as a state
// variable). Function parameters and locals never belong here.
class PersistentVariables : public SystemVisitor {
public:
    void onVariable(vardecl_t& variable) override;
    void leaveTemplate(automaton_t& automaton) override;

    std::set<symbolref_t> variables;
};

// Why fitting an initialiser to its declared type stopped, and at which
// expression. Thrown only by TypeChecker::fitInitialiser; its callers turn
// it into an error record, so it never leaves the type checker.
class InitialiserException : public std::exception {
public:
    // The message is cut to 255 characters.
    InitialiserException(const expression_t& expression, const char* message);
    const char* what() const noexcept override { return message_; }
    const expression_t& getExpression() const { return expression_; }

private:
    expression_t expression_;
    char message_[256];
};

// Working record of the location check: the rate equations of an invariant
// (cost variable, rate) in reading order, and the invariant rebuilt without
// them.
struct RateSplit {
    std::vector<std::pair<expression_t, expression_t>> rates;
    expression_t invariant;
};

// The semantic pass over a parsed model. It gives every expression node the
// type the compiler reads (values INT and BOOL; operands CLOCK, DIFF, COST,
// RATE; formulas INVARIANT, INVARIANT_WITH_RATE, GUARD, CONSTRAINT), checks
// declarations, initialisers, function bodies, locations, edges, instances,
// progress measures and properties, and rewrites what later stages rely on:
// brace initialisers into the declared shape, constants into the constant
// valuation, invariants split from their cost rate, and each function's
// change and read sets.
//
// Every finding becomes an error record of the model at the span of the
// expression it names; the one warning is "Expression does not have any
// effect". The checker never stops at a finding and never throws to its
// caller.
//
// Use: construct it over a model record, then let the record traverse it
// (TimedAutomataSystem::traverse); or call validateProperty for each
// property of an already checked model. The record must have a position
// table (every parsed record has one) and must outlive the checker.
class TypeChecker : public SystemVisitor, public StatementVisitor {
public:
    // Collects the persistent variables and types the before-update and
    // after-update expressions, recording their findings.
    explicit TypeChecker(TimedAutomataSystem* system);
    TypeChecker(const TypeChecker&) = delete;
    TypeChecker& operator=(const TypeChecker&) = delete;
    ~TypeChecker() override = default;

    // ---- the model traversal ----

    // validateType on the variable's type, then validateInitialiser; a
    // constant's (fitted) initialiser becomes its entry in the constant
    // valuation, replacing the one there. An initialiser the checker finds
    // fine is evaluated as the compiler will evaluate it, and a fault of
    // that evaluation (reportFault) is reported.
    void onVariable(vardecl_t& variable) override;
    // validateType on every template-set parameter, then on every parameter,
    // in declaration order; always enters the template.
    bool enterTemplate(automaton_t& automaton) override;
    // Types the invariant; it must fit an invariant (possibly with a cost
    // rate) and be free of side effects. On success the invariant keeps its
    // clock and value conditions and the first rate becomes the cost rate.
    void onLocation(location_t& location) override;
    // Select types, guard, synchronisation and update, each on its own.
    // Select variables are constants for the edge's expressions, and bounds
    // must not depend on them.
    void onEdge(transition_t& edge) override;
    // Each argument against its parameter, in parameter declaration order.
    void onInstance(instantiation_t& instance) override;
    // Checks the body, then fills the function's change and read sets.
    void onFunction(funcdecl_t& function) override;
    // Guard and measure must each be a value, and free of side effects;
    // each is judged on both counts.
    void onProgressMeasure(progressmeasure_t& measure) override;

    // A property (EF, EG, AF or AG over one operand, LEADSTO over two): free
    // of side effects, and every operand a constraint.
    virtual void validateProperty(const expression_t& property);

    // ---- statements of function bodies; each answers 0 ----

    int visitEmptyStatement(EmptyStatement& statement) override;
    int visitExprStatement(ExprStatement& statement) override;
    int visitForStatement(ForStatement& statement) override;
    int visitIterationStatement(IterationStatement& statement) override;
    int visitWhileStatement(WhileStatement& statement) override;
    int visitDoWhileStatement(DoWhileStatement& statement) override;
    int visitBlockStatement(BlockStatement& statement) override;
    int visitSwitchStatement(SwitchStatement& statement) override;
    int visitCaseStatement(CaseStatement& statement) override;
    int visitDefaultStatement(DefaultStatement& statement) override;
    int visitIfStatement(IfStatement& statement) override;
    int visitBreakStatement(BreakStatement& statement) override;
    int visitContinueStatement(ContinueStatement& statement) override;
    int visitReturnStatement(ReturnStatement& statement) override;

    // ---- reporting ----

    // An error (warning) record at the expression's span.
    void reportError(const expression_t& expression, const std::string& message);
    void reportWarning(const expression_t& expression, const std::string& message);

    // ---- expression typing ----

    // Types the tree bottom-up, writing each node's type. True when the
    // expression is empty or typed; false when it or an operand failed, in
    // which case the failing nodes keep the types the builder gave them.
    // Every operand is typed, also after one failed. Typing a tree twice
    // records its findings twice.
    bool typeExpression(const expression_t& expression);
    // typeExpression with the result dropped.
    void checkExpression(const expression_t& expression);
    // "Boolean expected" unless the expression is a value.
    void expectBoolean(const expression_t& expression);

    // The result of a binary operator over operands that are not both
    // values; the empty type when no rule applies.
    typedesc_t binaryResultType(const expression_t& left, int32_t kind, const expression_t& right) const;

    // Whether values of the two types are interchangeable (the branches of
    // an inline if).
    bool typesMatch(const typedesc_t& first, const typedesc_t& second) const;
    // Whether a value of type `value` may be assigned to a `target`.
    bool canAssign(const typedesc_t& target, const typedesc_t& value) const;
    // Whether the expression designates something that may be assigned.
    // Select and quantifier variables never may.
    bool isAssignable(const expression_t& expression) const;
    // Whether the expression designates one variable fixed for the life of
    // a process: no index that depends on a persistent variable.
    bool isFixedReference(const expression_t& expression) const;
    // Whether the expression assigns no persistent variable.
    bool isEffectFree(const expression_t& expression) const;
    // Whether the expression reads a persistent variable.
    bool dependsOnPersistent(const expression_t& expression) const;
    // 0 urgent, 1 broadcast, 2 any other channel.
    static int32_t channelKind(const typedesc_t& type);
    // Type identity as the checker needs it: the same type, or two scalar
    // sets of which one is a prefixed copy of the other (a parameter's type
    // is always a copy carrying its reference flag, yet it is the set it
    // was declared with).
    static bool sameType(const typedesc_t& first, const typedesc_t& second);
    // Whether two array size types give the same cells: integer ranges with
    // structurally equal bounds, or the same scalar set.
    static bool sameArraySize(const typedesc_t& first, const typedesc_t& second);

    // Type tests on the kind of the expression's type.
    static bool hasIntType(const expression_t& expression);
    static bool hasClockType(const expression_t& expression);
    static bool hasDiffType(const expression_t& expression);
    static bool hasCostType(const expression_t& expression);
    static bool hasRecordType(const expression_t& expression);
    static bool fitsValue(const expression_t& expression);
    static bool fitsInvariant(const expression_t& expression);
    static bool fitsInvariantWithRate(const expression_t& expression);
    static bool fitsGuard(const expression_t& expression);
    static bool fitsConstraint(const expression_t& expression);

    // ---- declarations ----

    // Types, checks and fits a global or template variable's initialiser,
    // replacing it by its fitted form. It must be constant and free of side
    // effects.
    void validateInitialiser(vardecl_t& variable);
    // Checks the bounds and sizes a type carries. `inRecord` is set for the
    // fields of a record type (and kept for their array element types),
    // where bounds must have values.
    void validateType(const typedesc_t& type, bool inRecord);
    // True when the bound types as an integer that is constant: it depends
    // on no persistent variable and on no name that has no value when the
    // model is compiled (select and quantifier variables, function
    // parameters and locals).
    bool validateArraySize(const expression_t& bound);

    // ---- initialisers and arguments ----

    // The initialiser fitted to the type: scalars unchanged (integer
    // constants range-checked), brace lists rebuilt with one element per
    // array cell or record field in declaration order, typed with `type`.
    // Throws InitialiserException for a fault that stops the fit; reports
    // the record-field faults itself and goes on.
    expression_t fitInitialiser(const typedesc_t& type, const expression_t& initialiser);
    // The arity of a typed call, then each argument against its parameter.
    void matchArguments(const expression_t& call);
    // One argument against a formal parameter type; at most one error, at
    // the argument.
    void matchArgument(Interpreter& interpreter, const typedesc_t& parameter, const expression_t& argument);
    // "Invalid expression in function" unless the expression is a value, a
    // clock, a record, void or a scalar.
    void checkStatementExpression(const expression_t& expression);

    // ---- clock bounds ----

    // Reports every clock comparison of a typed formula (a guard, an
    // invariant) whose bound the zone library cannot take: a bound that is
    // constant and lies beyond -536870911..536870911 is an error at its
    // comparison, worded as the compiler words it ("Clock bound out of
    // range: 2000000000 is above the limit 536870911"), with the bound as
    // the compiler forms it (clocks on the left, numbers on the right: for
    // 2000000000 > x it is -2000000000). A bound that is not constant (a
    // variable, a parameter, a select or quantifier variable, a call) is
    // left to the compiler, which knows its range.
    void checkClockBounds(const expression_t& formula);

    // ---- locations ----

    // Distributes an invariant into its clock and value part and its rate
    // equations, keeping reading order.
    void splitCostRate(RateSplit& split, const expression_t& expression);

    TimedAutomataSystem* getSystem() const { return system; }
    const std::set<symbolref_t>& getPersistentVariables() const { return persistentVariables.variables; }

protected:
    TimedAutomataSystem* system;
    PersistentVariables persistentVariables;
    funcdecl_t* currentFunction = nullptr;

private:
    // Adds symbols to a set for its own lifetime; on destruction it removes
    // exactly those it added.
    class NameBinding {
    public:
        explicit NameBinding(std::set<symbolref_t>& names) : names_(names) {}
        NameBinding(const NameBinding&) = delete;
        NameBinding& operator=(const NameBinding&) = delete;
        ~NameBinding() {
            for (const symbolref_t& symbol : added_) names_.erase(symbol);
        }
        void bind(const symbolref_t& symbol) {
            if (names_.insert(symbol).second) added_.push_back(symbol);
        }

    private:
        std::set<symbolref_t>& names_;
        std::vector<symbolref_t> added_;
    };

    // Replaces the variable's initialiser by its form fitted to the
    // variable's type, or reports why it does not fit.
    void fitVariableInitialiser(vardecl_t& variable);

    // What the compiler evaluates before the model runs (bounds, sizes, the
    // initialisers of global and template variables, the arguments of
    // instances) fails there where the constant interpreter meets an
    // InterpreterFault: such a fault is an error of the model, at the
    // failing operation, reported once however many bounds use the constant
    // that holds it. Whatever depends on a template parameter has no value
    // yet and is left to the compiler.
    void reportFault(const InterpreterFault& fault);
    // Evaluates the expression over the valuation (the interpreter's) and
    // reports a fault of it; an expression that is not constant is fine.
    void checkEvaluation(Interpreter& interpreter, const expression_t& expression);

    // Counts the levels of typeExpression under way; when the outermost one
    // ends, the interpreter of its index checks goes.
    class TypingLevel;

    [[gnu::noinline]] bool applyRule(const expression_t& expression);
    bool typeQuantifier(const expression_t& expression);
    bool checkIndex(const expression_t& expression);
    // The interpreter of the index checks of the tree being typed, made
    // over the constant valuation at its first use.
    Interpreter& indexInterpreter();
    // The bounds of a ranged integer or scalar set type; `arraySize` for the
    // index range the builder made for an array's size.
    void validateRange(const typedesc_t& type, bool inRecord, bool arraySize);
    // The size of one array level, its bounds already checked.
    void validateArrayLevel(const typedesc_t& size, bool inRecord);
    void visitBlockDeclarations(BlockStatement& block);
    void visitOptional(Statement* statement);
    void visitNested(BlockStatement& block);
    void checkMeasurePart(const expression_t& part, const char* notAValue);
    void checkClockBoundsIn(Interpreter& interpreter, const expression_t& formula);

    // Names that have no value when the model is compiled: bounds must not
    // depend on them.
    std::set<symbolref_t> valuelessNames_;
    // Select and quantifier variables: constants that are not in the
    // constant valuation.
    std::set<symbolref_t> readOnlyNames_;
    // The variable records of the current function's locals.
    std::map<symbolref_t, vardecl_t*> localRecords_;
    // One interpreter for all index checks of one tree: it remembers the
    // indexes it evaluated, so indexes nested in indexes are evaluated once
    // and not again at every level. The valuation does not change while a
    // tree is typed.
    std::optional<Interpreter> indexInterpreter_;
    int32_t typingDepth_ = 0;
};

}  // namespace VORN
