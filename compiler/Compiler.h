#pragma once

// The compiler turns one type-checked model record into the runtime System
// and the byte code of one Program that every compiled guard, invariant,
// update and function of the model shares. The model checker makes one
// Compiler per loaded model, calls compile once, and keeps the Compiler to
// compile properties later.
//
// Every named value of the model is addressed through one VariableTable: a
// slot's position is the address the byte code uses. Layout gives every
// declared name a contiguous run of slots in declaration order and registers
// clocks, channels and state variables in the process-wide runtime tables
// (model/GlobalTables.h) under the full names the client sees: "x" for a
// global, "P.x" for a member of process P, "r.f" for a record field, "a[3]"
// for an array element, nesting as in "P.r.a[1]". Names are never cut.
//
// Failures. Everything a model can make fail leaves the compiler as one of
// three exceptions, which the server answers as client input:
// CannotEvaluateExpression (compile-time evaluation; it carries the position
// of the failing expression), RuntimeError (the limits of the runtime tables
// and of compiler/CompilerLimits.h) and UndefinedRangeException (a range the
// analyser cannot give). Bug is for internal faults only. A compilation that
// fails leaves the Program with the code it had before (slots it added to
// the table stay: the table only appends, and nothing refers to them) and
// the current scope node where it was, so that a Compiler whose property
// failed compiles the next one. compile itself, when it fails, also empties
// the runtime tables and lets go of the half-built System, so that the next
// model starts clean; that Compiler is not used again.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/Object.h"
#include "compiler/ExpressionAnalyser.h"
#include "compiler/Program.h"
#include "compiler/Symbol.h"
#include "compiler/VariableTable.h"
#include "lang/Expression.h"
#include "lang/IntRange.h"
#include "lang/StatementVisitor.h"
#include "lang/TimedAutomataSystem.h"
#include "lang/Type.h"
#include "model/Edge.h"
#include "model/Expression.h"
#include "model/Process.h"
#include "model/System.h"
#include "model/TCTLExpression.h"

namespace compiler {

class ExpressionAnalyser;

class Compiler : public base::Object, public VORN::StatementVisitor {
public:
    // For one model record, which must outlive the Compiler.
    explicit Compiler(VORN::TimedAutomataSystem* model);
    ~Compiler() override;

    // ---- what the model checker calls ----

    // Compiles the whole model and answers its System: the program, the
    // scope tree, the globals' layout, then the processes, progress measures
    // and the before- and after-updates. Bug when a runtime table is not
    // empty at the start (one compiled model at a time holds them; the
    // tables are left alone then). On any other failure the runtime tables
    // are emptied and the System released before the exception leaves.
    // The program keeps the model's code for good; code compiled afterwards
    // is transient (Program::keepCodeSoFar).
    base::Handle<model::System> compile();

    // The first steps of compile alone: the program, the scope tree and the
    // layout of the global declarations, with the same checks and the same
    // clean-up on failure. Expressions over the globals can be compiled
    // afterwards; processes are not compiled.
    void compileGlobals();

    // The model record.
    VORN::TimedAutomataSystem* getSystem() const { return model_; }

    // A state formula of the runtime model for a guard, invariant or
    // property operand: clock comparisons become zone constraints (a
    // conjunction of them one ClockExpr, in the written order), discrete
    // parts tests, `deadlock` the deadlock atom of the System being built;
    // a quantifier over no value holds for forall and not for exists.
    // model::FormulaTooLarge "State formula too large (more than 10000
    // parts)" when the formula would pass the part limit; names resolve from
    // the current node.
    model::TCTLExpressionHandle compileTCTLExpression(const VORN::expression_t& expression);

    // ---- run-time expressions ----

    // The cheapest run-time expression computing the expression's value: the
    // shared Constant of a constant, the Variable of an identifier (through
    // a reference, the Variable it designates), the shared Constant of a
    // synchronisation on a named channel (+id sending, -id receiving), and
    // byte code for anything else.
    model::ExpressionHandle makeExpression(const VORN::expression_t& expression);

    // Byte code of the expression (an update: its result may be a
    // reference), ended by halt.
    base::Handle<ProgramExpression> makeProgramExpression(const VORN::expression_t& expression);

    // The process-wide Constant of the value, made on first use and shared
    // by every compiler until the process ends.
    static base::Handle<model::Constant> getConstant(int32_t value);

    // ---- compile-time evaluation ----

    // The value of the expression, computed by appending its code to the
    // program, running it without a state and erasing it again. Only
    // constant, clock-index and static slots can be read that way; anything
    // else is CannotEvaluateExpression, as is a run-time error of the code
    // and a run that has not halted after `steps` instructions.
    int32_t evaluateConstant(const VORN::expression_t& expression, uint64_t steps = UINT64_MAX);

    // The value of the expression as evaluateConstant finds it, but none
    // when that fails or has not halted after `steps` instructions. Leaves
    // the position and the current node as they were, so that it may run
    // while an expression's code is being generated.
    std::optional<int32_t> tryEvaluate(const VORN::expression_t& expression, uint64_t steps);

    // Appends every value the expression leaves (one per slot of a record or
    // array, one per element of a list) to `out`, in slot order. With
    // asReference, an expression designating a variable leaves its address
    // instead, and the answer is true; otherwise false.
    bool evaluateValues(const VORN::expression_t& expression, std::vector<int32_t>& out, bool asReference);

    // [lower, max(lower, upper)] of an integer or scalar type's range, its
    // bounds evaluated at compile time (a range whose upper bound comes out
    // below the lower one holds its lower bound only, as its variables do);
    // the whole int range for an integer type without range ("const int").
    VORN::intrange_t evaluateRange(const VORN::typedesc_t& type);

    // ---- code generation ----

    // Code for the expression. A value is left in the accumulator and the
    // answer is null; a reference (the expression designates a variable)
    // leaves the address of its first slot and answers the scope node that
    // describes its layout. Every instruction carries the current position.
    Symbol* compileExpression(const VORN::expression_t& expression);

    // Code leaving the expression's value: a reference is loaded, all of its
    // slots.
    void compileValue(const VORN::expression_t& expression);

    // Code leaving the address of the variable the expression designates,
    // and its node; Bug "Expression does not evaluate to a reference" when
    // it designates none.
    Symbol* compileReference(const VORN::expression_t& expression);

    // Code leaving the expression's value for a store into a bool slot: 0 or
    // 1, the value normalised by not, not unless its code yields 0 or 1 by
    // construction.
    void compileTruthValue(const VORN::expression_t& expression);

    // Code testing the clock constraint x_i - x_j < bound (strict) or <=
    // bound against the state's zone: an empty clock stands for the
    // reference clock, an empty bound for 0; with negate the bound's value
    // is negated.
    void emitClockConstraint(const VORN::expression_t& i, const VORN::expression_t& j, bool negate,
                             const VORN::expression_t& bound, bool strict);

    // The position every instruction emitted from now on carries: the start
    // of the expression's source span.
    void setPosition(const VORN::expression_t& expression);
    int32_t position() const { return position_; }

    // The scope node names resolve from, for the analyser too.
    void setCurrentSymbol(Symbol* node);
    Symbol* currentSymbol() const { return currentSymbol_; }

    // ---- layout ----

    // Sizes the node bottom-up (element counts and sizes in 64 bits; an
    // array whose upper index lies below its lower one has no elements) and
    // checks that its slots fit the variable table (requireSlots), before
    // anything of it is laid out.
    void computeSize(Symbol& node);

    // RuntimeError "Too many variable slots (more than 4194304)" when the
    // table cannot take that many more slots.
    void requireSlots(uint64_t slots) const;

    // The initial values of the node, flattened in slot order, ready for
    // nextValue: its initialiser's values, or its defaults.
    void collectInitialValues(Symbol& node);

    // The default value of every leaf of the node: 0, or the lower bound of
    // an integer whose range misses 0.
    void defaultValues(const Symbol& node, std::vector<int32_t>& out);

    // Lays the node out at the end of the table under the name prefix +
    // its name, registering its clocks, channels and state variables, taking
    // its values from nextValue.
    void layoutSymbol(Symbol& node, const std::string& prefix);

    // The next collected initial value; Bug "Initial values exhausted" past
    // the last.
    int32_t nextValue();

    // The initial values collected for the node being laid out.
    const std::vector<int32_t>& initialValues() const { return initialValues_; }

    // ---- processes and functions ----

    // Lays out and compiles the process declaration of the node (an array of
    // processes element by element, indexValues holding the indices chosen
    // so far).
    void compileProcess(const std::string& name, Symbol& node, std::vector<int32_t>& indexValues);
    // A location member of the process being compiled.
    void compileLocation(Symbol& node);
    // A function declaration with its parameters, locals and body, named
    // fullName.
    void compileFunction(Symbol& node, const std::string& fullName);

    // ---- processes, edges and state formulas ----

    // One runtime edge for the edge record (its selects already replaced by
    // values): clock guard, discrete guard, update, synchronisation, channel
    // codes and the clocks and variables it reads and writes. The caller
    // sets number, source and target. Names resolve from the current node.
    base::Handle<model::Edge> compileEdge(const VORN::transition_t& edge);

    // Adds, for every variable given, the value its slot holds without a
    // state: a channel's id, a clock's number.
    void collectChannelCodes(const std::set<PossibleIndex>& indices, std::set<int32_t>& out) const;

    // The zone constraints of one comparison involving clocks (LT, LEQ, EQ,
    // NEQ, GEQ, GT): a ClockExpr, or for NEQ the OrExpr of two. Each
    // constraint carries the clocks it may compare, its bound's range and
    // the position of the comparison. CannotEvaluateExpression "Clock bound
    // out of range" when the bound's range lies wholly outside what the
    // zone library takes.
    model::TCTLExpressionHandle compileConstraint(const VORN::expression_t& comparison);

    // The conjunction of the guard's clock conjuncts (a conjunct typed as a
    // clock formula, a disjunction included, is kept whole), or the empty
    // expression when it has none.
    VORN::expression_t extractClockGuard(const VORN::expression_t& guard);

    // Whether the compiled model may set a clock to a value other than 0:
    // an edge update (every select combination), the before-update or the
    // after-update assigns a clock a value whose range reaches 1 or has no
    // range, or calls a function that assigns a clock anything but 0. A
    // search over difference constraints is exact only when this is false.
    // Valid after compile.
    bool hasNonZeroClockAssignment() const { return nonZeroClockAssignment_; }

    // ---- functions and statements (CompilerFunctions.cpp,
    // CompilerStatements.cpp) ----
    //
    // A function is compiled once per layout of its declaration: a global
    // one among the globals, a template's once per process, each time with
    // slots and code of its own. Its first slot holds its entry; parameters
    // and locals follow as static slots (there is no recursion, so a
    // function is active at most once). The code of a body runs with the
    // function's node current, so its names resolve to its own parameters
    // and locals first.

    // Sizes the node (RuntimeError when its slots do not fit the table) and
    // lays it out at the end of the table as static slots named prefix +
    // its name ("F.a", "F.t[2]", "F.r.f"): a reference holds an address, a
    // record its fields, an array its elements, an int or scalar its range
    // (the whole int range when constant), a bool [0, 1]. Bug "Cannot add
    // variable" for any other kind. Sets the node's offset and size.
    void layoutParameters(const std::string& prefix, Symbol& node);

    // Code storing a local's initial value from its initialiser: a list
    // element by element (field i or element i of the node), a value
    // (normalised for a bool) or a copy of the designated variable's slots.
    void compileInitialiser(Symbol& node, const VORN::expression_t& initialiser);
    // Code resetting a local to its defaults, copied from constant slots
    // made once here.
    void compileDefaultInitialiser(Symbol& node);

    // Whether the compiled function (its node) may assign a clock anything
    // but the constant 0, itself or through the functions it calls. Known
    // once the function is compiled, which is before anything can call it.
    bool assignsClock(const Symbol& function) const;
    // Whether the expression calls a function that assignsClock; names
    // resolve from the current node.
    bool callsClockAssigningFunction(const VORN::expression_t& expression) const;

    // The statement visits: each appends the statement's code, which leaves
    // the evaluation stack and the accumulator as it found them, and answers
    // 0. Switch, case, default, break and continue have no code (nothing in
    // the language makes them): Bug "Not implemented".
    int visitEmptyStatement(VORN::EmptyStatement& statement) override;
    int visitExprStatement(VORN::ExprStatement& statement) override;
    int visitForStatement(VORN::ForStatement& statement) override;
    int visitIterationStatement(VORN::IterationStatement& statement) override;
    int visitWhileStatement(VORN::WhileStatement& statement) override;
    int visitDoWhileStatement(VORN::DoWhileStatement& statement) override;
    int visitBlockStatement(VORN::BlockStatement& statement) override;
    int visitSwitchStatement(VORN::SwitchStatement& statement) override;
    int visitCaseStatement(VORN::CaseStatement& statement) override;
    int visitDefaultStatement(VORN::DefaultStatement& statement) override;
    int visitIfStatement(VORN::IfStatement& statement) override;
    int visitBreakStatement(VORN::BreakStatement& statement) override;
    int visitContinueStatement(VORN::ContinueStatement& statement) override;
    int visitReturnStatement(VORN::ReturnStatement& statement) override;

    // ---- parts ----

    const base::Handle<VariableTable>& variables() const { return variables_; }
    const base::Handle<Program>& program() const { return program_; }
    ExpressionAnalyser& analyser() const { return *analyser_; }
    // The root of the scope tree; null before compile.
    Symbol* root() const { return root_.get(); }
    // The System being built; null before compile's processes.
    const base::Handle<model::System>& system() const { return system_; }

private:
    // Runs the work; when it fails, the code it appended is erased and the
    // current scope node and the count of enclosing quantifier instances
    // are restored before the exception goes on.
    template <class Work>
    auto undoingOnFailure(Work&& work) -> decltype(work());

    // The steps of compile, in order.
    void requireEmptyTables() const;
    void createProgram();
    void buildScopeTree();
    void layoutGlobals();
    // The locations of all processes; RuntimeError above the limit of the
    // System. Leaves the index ranges of process arrays in their nodes.
    int countLocations();
    // RuntimeError "Too many variable slots" or "Too many edges" when the
    // processes cannot fit the limits, counted over all of them before any
    // is laid out (ProcessCounts.cpp).
    void requireRoomForProcesses();
    void compileProcesses();
    void compileProgressMeasures();
    void compileUpdates();
    void dumpIfRequested() const;

    // compile's clean-up around work: on failure the tables are emptied and
    // the System released.
    template <class Work>
    void compilingModel(Work&& work);

    // Layout of one node and everything below it; fullName is its full name
    // and is extended and restored for the children.
    void layoutLeaves(Symbol& node, std::string& fullName);
    void layoutInteger(Symbol& node, const std::string& fullName);
    void layoutBoolean(Symbol& node, const std::string& fullName);
    uint64_t sizeOf(Symbol& node);
    // Evaluates the index range of an array node into its lower and upper
    // and answers its element count.
    int64_t evaluateIndexRange(Symbol& arrayNode);
    // The processes a process declaration makes, saturated just above the
    // location limit.
    uint64_t processCount(Symbol& processNode);

    // Code generation by kind of expression (CompilerExpressions.cpp).
    Symbol* compileIdentifier(const VORN::expression_t& expression);
    Symbol* compileIndexing(const VORN::expression_t& expression);
    Symbol* compileMember(const VORN::expression_t& expression);
    Symbol* compileIncrement(const VORN::expression_t& expression);
    Symbol* compileAssignment(const VORN::expression_t& expression);
    Symbol* compileCompoundAssignment(const VORN::expression_t& expression);
    Symbol* compileConditional(const VORN::expression_t& expression);
    void compileOr(const VORN::expression_t& expression);
    void compileAnd(const VORN::expression_t& expression);
    void compileQuantifier(const VORN::expression_t& expression);
    void compileClockComparison(const VORN::expression_t& expression);
    void compileRecordComparison(const VORN::expression_t& expression);
    // Code making the record's address available to a comparison: a
    // constant address needs none (held false); any other is stored in a
    // new temporary slot whose address is given (held true). Answers the
    // record's size in slots.
    uint32_t compileRecordAddress(const VORN::expression_t& record, int32_t& address, bool& held);
    // Both operands' values, then the instruction.
    void emitBinary(const VORN::expression_t& expression, int32_t opcode);
    // One instruction at the current position.
    void emit(int32_t opcode, int32_t operand = 0, int32_t secondOperand = 0);
    // The node of the symbol, found from the current node; Bug "No scope
    // node for %s" when there is none.
    Symbol* nodeOf(const VORN::symbolref_t& symbol) const;
    // The node a reference designates, after code loading its address from
    // the reference's slot; any other node unchanged.
    Symbol* followReference(Symbol* node);

    // Processes, edges and state formulas (CompilerProcesses.cpp,
    // CompilerFormulas.cpp, ClockAssignments.cpp).

    // A state formula with the number of its parts: clock constraints,
    // tests and deadlock atoms.
    struct Formula {
        model::TCTLExpressionHandle expression;
        uint64_t parts = 0;
    };
    Formula compileFormula(const VORN::expression_t& expression);
    Formula compileConstraintFormula(const VORN::expression_t& comparison);
    Formula compileQuantifiedFormula(const VORN::expression_t& expression);
    // The tests of a formula without clocks, which becomes one test of the
    // runtime model: the operands of its and, or and not counted alone,
    // whatever parentheses group them, a quantifier counting those of every
    // instance (one for a quantifier over no value, which is a constant),
    // and one for anything else. Stops counting past the part limit:
    // answers at most model::kMaxFormulaParts + 1.
    uint64_t countTests(const VORN::expression_t& expression);
    // conjoin of the two, counted: one ClockExpr when both are.
    Formula conjoined(const Formula& left, const Formula& right);
    // Their disjunction, counted.
    static Formula disjoined(const Formula& left, const Formula& right);
    // model::FormulaTooLarge past the limit; else the formula.
    static Formula counted(model::TCTLExpressionHandle expression, uint64_t parts);
    // The clock numbers the clock expression may designate.
    std::set<int32_t> possibleClocks(const VORN::expression_t& clock);
    // The always-true (always-false) formula.
    static model::TCTLExpressionHandle constantFormula(bool holds);

    // One process of a declaration: its Process, members, locations and
    // edges; node is the process's own node.
    void compileProcessInstance(const std::string& name, Symbol& node, const std::vector<int32_t>& indexValues);
    // The runtime edges of one edge record, one per combination of its
    // select values (none when a select range is empty), appended to edges.
    void compileEdgeRecord(VORN::transition_t& record, int32_t number, model::Process& process,
                           std::vector<base::Handle<model::Edge>>& edges);
    // RuntimeError "Too many edges" when the model's runtime edges would
    // pass the limit with that many more.
    void requireEdges(uint64_t more);
    // Process arrays whose processes lay their members out differently
    // (ProcessArrayLayouts.cpp).

    // The layout of one process of a process array as it was laid out: the
    // absolute offset and size of its node, and (offset, size, lower,
    // upper) of each node below it in pre-order, a function's own node
    // without what lies below it.
    struct ProcessLayout {
        uint32_t offset = 0;
        uint32_t size = 0;
        std::vector<std::array<int64_t, 4>> members;
    };
    // Notes the layout of the process just compiled, and whether its
    // members lie otherwise than the first process's of its declaration.
    void noteProcessLayout(const Symbol& processNode);
    // Gives every level of the process array declaration the layout of each
    // of its elements (Symbol::elementLayouts), made from the noted
    // layouts, and forgets them.
    void describeElementLayouts(Symbol& declaration);
    // The layouts of the elements of one array level, built from `level`'s
    // element node and the noted layouts from `next` on, into `target`.
    void describeLevel(const Symbol& level, Symbol& target, size_t& next);

    // Sets the clock-assignment flag when the update (compiled with the
    // current node) may set a clock to a value other than 0.
    void noteClockAssignments(const VORN::expression_t& update);
    // Whether an assignment in the expression may give a clock a value
    // other than 0 (calls are callsClockAssigningFunction's).
    bool assignsNonZeroClock(const VORN::expression_t& expression);

    VORN::TimedAutomataSystem* model_;
    base::Handle<model::System> system_;
    base::Handle<VariableTable> variables_;
    base::Handle<Program> program_;
    base::Handle<ExpressionAnalyser> analyser_;
    base::Handle<Symbol> root_;
    Symbol* currentSymbol_ = nullptr;
    std::vector<int32_t> initialValues_;
    size_t nextInitialValue_ = 0;
    // The ranges of the integer leaves laid out by the current layoutSymbol.
    std::map<const Symbol*, VORN::intrange_t> leafRanges_;
    int32_t position_ = 0;
    // The instances of the quantifiers whose body is being compiled,
    // multiplied: 1 outside any quantifier.
    uint64_t enclosingInstances_ = 1;

    // Runtime edges compiled so far.
    uint64_t edgeCount_ = 0;
    // The layouts of the processes of the process array being compiled, in
    // the order they were compiled, and whether two differ.
    std::vector<ProcessLayout> processLayouts_;
    bool processLayoutsDiffer_ = false;
    // See hasNonZeroClockAssignment.
    bool nonZeroClockAssignment_ = false;

    // ---- functions and statements ----

    // How an evaluated argument waits on the stack for its parameter slot.
    enum class Passing {
        Value,          // the value, for a value parameter
        Address,        // the address of the designated variable, for a reference
        Temporary,      // a value for a constant reference: it goes into a temporary
        RecordAddress,  // the address of the record whose slots the parameter copies
    };
    // The code of a call: every argument evaluated, then every parameter
    // slot written, then call. Answers the call site's copy of a returned
    // record, or null for a value.
    Symbol* compileCall(const VORN::expression_t& call);
    // Code leaving what the parameter takes from the argument: one word.
    // laterArgumentsMayWrite: an argument after this one may change a
    // variable, so a record passed by value is copied at once.
    Passing evaluateArgument(const Symbol& parameter, const VORN::expression_t& argument,
                             bool laterArgumentsMayWrite);
    // Code storing the word in the accumulator into the parameter's slots
    // and taking the next word off the stack.
    void storeArgument(const Symbol& parameter, Passing passing);
    // layoutParameters below the top: the ranges of integer leaves are
    // evaluated once per node.
    void layoutStatics(Symbol& node, std::string& fullName, std::map<const Symbol*, VORN::intrange_t>& ranges);
    void compileInitialiserAt(const Symbol& node, uint32_t address, const VORN::expression_t& initialiser);
    // not, not after the code of the expression's value, unless that code
    // yields 0 or 1 by construction.
    void emitTruthNormalisation(const VORN::expression_t& expression);
    // A write of a clock compiled: anything but the constant 0 (a null value
    // stands for a compound assignment or an increment) makes the function
    // being compiled one that assigns a clock.
    void noteClockWrite(const VORN::expression_t* value);
    // The statement's code; nothing for a missing one.
    void compileStatement(VORN::Statement* statement);
    // The code of an expression whose value is not used; nothing for an
    // empty one.
    void compileEffect(const VORN::expression_t& expression);
    // While the condition holds: the body, then the step (may be empty).
    void compileLoop(const VORN::expression_t& condition, VORN::Statement* body, const VORN::expression_t& step);
    // The node of the iteration variable below the current node: made on
    // the first compilation of the function, reused by later ones.
    Symbol* iteratorNode(const VORN::symbolref_t& iterator);

    // The node of the function whose body is being compiled; null outside.
    Symbol* function_ = nullptr;
    // Whether the body being compiled writes a clock (noteClockWrite).
    bool clockWritten_ = false;
    // The compiled functions that assign clocks.
    std::set<const Symbol*> clockAssigningFunctions_;
};

template <class Work>
auto Compiler::undoingOnFailure(Work&& work) -> decltype(work()) {
    const int32_t codeSize = program_ ? program_->size() : 0;
    Symbol* const node = currentSymbol_;
    const uint64_t instances = enclosingInstances_;
    try {
        return work();
    } catch (...) {
        if (program_ && program_->size() > codeSize) program_->erase(codeSize);
        setCurrentSymbol(node);
        enclosingInstances_ = instances;
        throw;
    }
}

}  // namespace compiler
