#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "lang/ExpressionBuilder.h"
#include "lang/TimedAutomataSystem.h"
#include "lang/parser/OpenStatements.h"

namespace VORN {

// The builder that fills a model record from the readers: declarations,
// record types, type names, variables and their initialisers, parameters,
// progress measures, the before- and after-update expressions, functions
// with their statement trees, templates with their locations and edges,
// instances and the processes of the system line. Expressions and types
// come from the expression builder it derives from.
//
// One builder serves every text of one document, and a broken text must not
// spoil the texts after it. So every Begin remembers the scope depth it
// started from and its End returns exactly there, removing only what its
// own Begin opened; and `textEnd`, which the parse entry points call after
// every text, closes whatever that text opened and left open, innermost
// first, so that the builder is back in the template it was in before.
//
// Templates nest: `procBegin` inside an open template (a textual template in
// an XML template's declarations) opens the new one inside it, and
// `procEnd` returns to the outer one. Functions do not nest: `declFuncBegin`,
// `procBegin` and `procEnd` first close a function that error recovery left
// open, silently. An edge is open from a `procEdgeBegin` that succeeded to
// its `procEdgeEnd`; while none is open, the edge's clause callbacks only
// drop their own fragment.
//
// Faults in the model text are recorded (the callback goes on) or raised as
// TypeException (the callback stops and its caller records the message).
// Every name reaches a message as a "%s" argument. Statement callbacks
// outside a function body build nothing and only drop their fragments.
//
// A loader makes one builder per document over a fresh model record and
// passes it to every parse of the document's texts. A reader that calls the
// template, location and edge callbacks itself marks the span first and
// records a TypeException they raise as the grammar does:
// errorf(builder, "%s", exception.what()).
class SystemBuilder : public ExpressionBuilder {
public:
    // The model record is not owned and must outlive the builder.
    explicit SystemBuilder(TimedAutomataSystem* system);
    // Closes whatever is still open; blocks that nothing else owns go.
    ~SystemBuilder() override;

    // ---- types and declarations ----

    void typeStruct(int prefix, int fieldCount) override;
    // A constant field raises "Constant fields not allowed in struct" and a
    // field of another type than a record, scalar, int or bool raises
    // "Invalid type in structure"; in both cases after its entry is on the
    // type stack, so that the field count of `typeStruct` holds.
    void structField(const char* name, int dims) override;
    void structFieldEnd() override;
    void declTypeDef(const char* name, int dims) override;
    void declTypeDefEnd() override;
    void declVar(const char* name, int dims, bool hasInit) override;
    void declVarEnd() override;
    void declInitialieserList(int count) override;
    void declFieldInit(const char* name) override;
    void declProgress(bool hasGuard) override;
    void declParameter(const char* name, int kind, int dims) override;
    void declParameterEnd() override;
    void beforeUpdate() override;
    void afterUpdate() override;
    // Always raise "Priority syntax disabled".
    void priorityFirst(const char* name) override;
    void priorityEqual(const char* name) override;
    void priorityLess(const char* name) override;

    // ---- functions and statements ----

    void declFuncBegin(const char* name) override;
    void declFuncEnd() override;
    void blockOpen() override;
    void blockClose() override;
    void emptyStatement() override;
    void forBegin() override;
    void forEnd() override;
    // An iterator whose type `declVar` refuses, with no variable of its name
    // in sight, becomes a placeholder symbol of the iteration's own scope,
    // so that the statement is still built.
    void iterationBegin(const char* name) override;
    void iterationEnd(const char* name) override;
    void whileBegin() override;
    void whileEnd() override;
    void doWhileBegin() override;
    void doWhileEnd() override;
    void ifBegin() override;
    void ifElse() override;
    void ifEnd(bool hasElse) override;
    void breakStatement() override;
    void continueStatement() override;
    void switchStatement() override;
    void switchEnd() override;
    void caseBegin() override;
    void caseEnd() override;
    void defaultBegin() override;
    void defaultEnd() override;
    void exprStatement() override;
    void returnStatement(bool hasValue) override;
    // Raises "recursion is not allowed" for a function that calls itself.
    void exprCallBegin() override;

    // ---- templates, locations, edges, instances, the system line ----

    void procBegin(const char* name) override;
    void procEnd() override;
    void procState(const char* name, bool hasInvariant) override;
    void procStateCommit(const char* name) override;
    void procStateUrgent(const char* name) override;
    void procStateWinning(const char* name) override;
    void procStateLosing(const char* name) override;
    void procStateInit(const char* name) override;
    void procEdgeBegin(const char* from, const char* to, bool control) override;
    void procEdgeEnd(const char* from, const char* to) override;
    void procSelect(const char* name) override;
    void procGuard() override;
    void procSync(int direction) override;
    void procUpdate() override;
    void instantiationBegin(const char* name, const char* templateName) override;
    void instantiationEnd(const char* name, const char* templateName, int argCount) override;
    void process(const char* name) override;

    // ---- texts ----

    // Remembers what is open when a text starts.
    void textBegin() override;
    // Closes what the text opened and left open, and drops the type
    // fragments it left; expressions stay (an invariant or a single
    // expression is left there for the caller). Never throws.
    void textEnd() noexcept override;

    // ---- state, for the readers and for tests ----

    // The innermost open template, null outside templates.
    automaton_t* getCurrentTemplate() const;
    // The function whose body is being built, null outside function bodies.
    funcdecl_t* getCurrentFunction() const { return function_ ? function_->function : nullptr; }
    // The open edge of the current template, null when none is open.
    transition_t* getCurrentEdge() const;

    // ---- operations shared by the callbacks ----

    // The type with its array levels stripped off.
    static typedesc_t getElementType(typedesc_t type);
    // The declarations of the current template, else the global ones.
    declarations_t& getCurrentDeclarations();
    // Wraps the type in `count` array levels whose sizes are the `count`
    // topmost expressions, the top one the innermost level, and removes
    // them; every level keeps the constant and meta flags of the type.
    // Throws "Missing expression", changing nothing, when there are fewer.
    typedesc_t applyArrayDimensions(typedesc_t type, int count);

private:
    struct OpenTemplate {
        automaton_t* automaton;
        size_t scopeDepth;  // scopes open before its frame
        transition_t* edge = nullptr;  // its open edge
        size_t edgeScopeDepth = 0;     // scopes open before the edge's select scope
    };
    struct OpenFunction {
        funcdecl_t* function;
        size_t scopeDepth;  // scopes open before the function scope
    };
    // What was open when the current text began.
    struct TextMark {
        size_t templates;
        transition_t* edge;
        funcdecl_t* function;
        size_t scopeDepth;
        size_t typeDepth;
    };

    // Closing, innermost first; none of them throws or records anything.
    void closeEdge() noexcept;
    void closeFunction() noexcept;
    void closeTemplate() noexcept;
    void closeAll() noexcept;

    // Returns to the select scope of the open edge, else to the frame of
    // the current template, else to the global frame, dropping any scope
    // that a failed construct left above it (a quantifier's): functions,
    // edges and type names must hang off scopes that outlive the text.
    void restoreFrameDepth() noexcept;

    // The function's return type; only while a function is open.
    typedesc_t returnType() const;
    // Opens a switch, case or default block over the innermost scope.
    void openBlockStatement(OpenStatement::Kind kind, std::unique_ptr<BlockStatement> block);
    // Ends the innermost open statement of the kind: discards what was left
    // open above it and returns to its scope depth. Null when none is open.
    std::optional<OpenStatement> closeOpenStatement(OpenStatement::Kind kind);
    // Ends the innermost block statement of the kind and appends it to the
    // block that is innermost then.
    void closeBlockStatement(OpenStatement::Kind kind);

    // Throws "Scalar type expected" unless the type is an integer or a
    // scalar set, then "Range expected" unless it has a range: what a
    // template set, a select and an iterator range over.
    static void requireRangedScalar(const typedesc_t& type);

    // Marks the location named `name` with `flag`, unless it has
    // `conflicting`, which records `conflict`.
    void markLocation(const char* name, int32_t flag, int32_t conflicting, const char* conflict);
    // Pops the top expression and hands it over.
    expression_t popExpression();

    scope_t templateSet_;  // template-set parameters since the last template or function
    scope_t parameters_;   // parameters since the last template or function
    std::vector<OpenTemplate> templates_;  // innermost last
    std::optional<OpenFunction> function_;
    OpenStatements statements_;  // of the open function
    std::optional<TextMark> text_;
};

}  // namespace VORN
