/*
 * Checks the record that holds a timed automata model: what a new one contains, how its new...
 * methods add declarations, how it numbers them and in what order traverse() reports them to a
 * visitor. The tests fill the record directly, without a parser. Most of these methods return a
 * pointer to the stored entry, and the entry's symbol is what scopes, edges and processes refer
 * to. Order matters in two places: a template or instance has to exist before a process is made
 * from it, and a later duplicate takes over the name although it is reported. The last test
 * destroys a filled record while handles to its parts are still held.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/Bug.h"
#include "lang/Statement.h"
#include "lang/SystemVisitor.h"
#include "lang/TimedAutomataSystem.h"
#include "lang/TypeException.h"
#include "tests/lang/StatementFixture.h"

using base::Bug;

namespace lang_test {
namespace {

using namespace VORN;

constexpr position_t at{0, 0};

expression_t constant(int32_t value) { return expression_t::createConstant(at, value); }

// Returns a handle of its own, which the callers need because newProcess() is given a named symbol
// that it may change. An unknown name fails the test but still returns, with an empty symbol.
symbolref_t resolve(const scope_t& scope, const std::string& name) {
    symbolref_t symbol;
    EXPECT_TRUE(scope.resolve(name, symbol)) << name;
    return symbol;
}

// Turns each callback into one line of text, so that a whole traversal can be compared as a list
// of strings.
class LoggingVisitor : public SystemVisitor {
public:
    void enterSystem(TimedAutomataSystem&) override { log.push_back("enterSystem"); }
    void leaveSystem(TimedAutomataSystem&) override { log.push_back("leaveSystem"); }
    void onVariable(vardecl_t& variable) override { log.push_back("onVariable " + variable.symbol.getName()); }
    bool enterTemplate(automaton_t& automaton) override {
        log.push_back("enterTemplate " + automaton.symbol.getName());
        // The return value decides whether the traversal goes into the template. With false, its
        // locations and edges and the closing leaveTemplate are left out.
        return enterTemplates;
    }
    void leaveTemplate(automaton_t& automaton) override { log.push_back("leaveTemplate " + automaton.symbol.getName()); }
    void onLocation(location_t& location) override { log.push_back("onLocation " + location.symbol.getName()); }
    void onEdge(transition_t& edge) override { log.push_back("onEdge " + std::to_string(edge.number)); }
    void onInstance(instantiation_t& instance) override { log.push_back("onInstance " + instance.symbol.getName()); }
    void onProcess(instantiation_t& process) override { log.push_back("onProcess " + process.symbol.getName()); }
    void onFunction(funcdecl_t& function) override { log.push_back("onFunction " + function.symbol.getName()); }
    void onProgressMeasure(progressmeasure_t& measure) override {
        // Logs the measure but not its guard, which may be empty.
        log.push_back("onProgressMeasure " + measure.measure.toString());
    }

    bool enterTemplates = true;
    std::vector<std::string> log;
};

TEST(ModelRecord, FreshRecordHoldsTheTypeNamesAndTheReferenceClock) {
    TimedAutomataSystem system;
    scope_t globals = system.getGlobals().frame;
    std::vector<std::string> names;
    for (uint32_t i = 0; i < globals.getSize(); ++i) names.push_back(globals.getSymbol(i).getName());
    // Seven symbols but a single variable: the type names occupy slots in the global scope without
    // being declarations of variables, so a variable's position in the scope differs from its
    // position in the list.
    EXPECT_EQ(names, (std::vector<std::string>{"bool", "int", "chan", "clock", "void", "scalar", "t(0)"}));
    // A type name is a TYPEDEF wrapped around the real type, so the type has to be reached through
    // getSub().
    EXPECT_EQ(resolve(globals, "chan").getType().getSub(), typedesc_t::CHANNEL);
    EXPECT_EQ(resolve(globals, "chan").getType().getBase(), typedesc_t::TYPEDEF);
    ASSERT_EQ(system.getGlobals().variables.size(), 1u);
    const vardecl_t& clock = system.getGlobals().variables.front();
    EXPECT_EQ(clock.symbol.getType(), typedesc_t::CLOCK);
    EXPECT_TRUE(clock.initialiser.empty());
    // The symbol's data points back at the stored entry itself, not at a copy. This link leads
    // from a resolved name to its declaration, and it holds only as long as the entry stays where
    // it is.
    EXPECT_EQ(clock.symbol.getData(), &clock);
    EXPECT_TRUE(system.getTemplates().empty());
    EXPECT_TRUE(system.getProcesses().empty());
    EXPECT_FALSE(system.errorsPresent());
    EXPECT_FALSE(system.warningsPresent());
    EXPECT_TRUE(system.getBeforeUpdate().empty());

    LoggingVisitor visitor;
    system.traverse(visitor);
    // Even a model without any declarations reports the reference clock, which is why later logs
    // start with it too.
    EXPECT_EQ(visitor.log, (std::vector<std::string>{"enterSystem", "onVariable t(0)", "leaveSystem"}));
}

// Declarations in the order of the traversal log below.
void buildTraversalFixture(TimedAutomataSystem& system) {
    declarations_t& globals = system.getGlobals();
    system.newVariable(globals, typedesc_t::INT, "g", expression_t());
    // The prefix goes on the result of setPrefix(), which is passed on here; the shared INT is
    // used without a prefix by the neighbouring declarations.
    system.newVariable(globals, typedesc_t::INT.setPrefix(true, prefix_t::CONSTANT), "N", constant(4));
    system.newVariable(globals, typedesc_t::createArray(typedesc_t::createInteger(constant(0), constant(2)), typedesc_t::INT),
                       "a", expression_t());
    // A variable of type COST is stored like the others but does not appear in the expected log.
    system.newVariable(globals, typedesc_t::COST, "c", expression_t());
    funcdecl_t* function = nullptr;
    system.newFunction(globals, typedesc_t::createFunction(scope_t::create(), typedesc_t::VOID), "f", function);
    automaton_t* automaton = system.newTemplate("T", scope_t::create(), scope_t::create());
    location_t* a = system.newLocation(automaton, "A", expression_t());
    location_t* b = system.newLocation(automaton, "B", expression_t());
    // The ends of an edge are given as symbols of locations, so both locations have to be added
    // first.
    system.newEdge(automaton, a->symbol, b->symbol, true);
    system.newInstance("I", automaton);
    symbolref_t instance = resolve(globals.frame, "I");
    system.newProcess(instance);
    symbolref_t templateSymbol = resolve(globals.frame, "T");
    // A template without parameters can become a process directly, without an instance in between.
    // The log therefore has two onProcess lines but one onInstance line.
    system.newProcess(templateSymbol);
    // The first measure has an empty guard and the value 0, the second has 1 for both. The logged
    // texts 0 and 1 tell them apart.
    system.newProgressMeasure(globals, expression_t(), constant(0));
    system.newProgressMeasure(globals, constant(1), constant(1));
}

TEST(ModelRecord, TraversalFollowsTheOrderOfDeclaration) {
    TimedAutomataSystem system;
    buildTraversalFixture(system);
    // The log matches the order of the calls in the fixture, apart from the clock that the record
    // brings itself and the COST variable that is not reported.
    const std::vector<std::string> full = {
        "enterSystem",     "onVariable t(0)",  "onVariable g",        "onVariable N",        "onVariable a",
        "onFunction f",    "enterTemplate T",  "onLocation A",        "onLocation B",        "onEdge 0",
        "leaveTemplate T", "onInstance I",     "onProcess I",         "onProcess T",         "onProgressMeasure 0",
        "onProgressMeasure 1", "leaveSystem"};
    LoggingVisitor visitor;
    system.traverse(visitor);
    EXPECT_EQ(visitor.log, full);

    LoggingVisitor skipping;
    skipping.enterTemplates = false;
    system.traverse(skipping);
    // Neither the locations, the edge nor leaveTemplate.
    std::vector<std::string> withoutTemplate = full;
    // Entries 7 to 10 are the two locations, the edge and leaveTemplate; the end of the range, 11,
    // is exclusive. enterTemplate at 6 stays, because the visitor is asked before the template is
    // skipped.
    withoutTemplate.erase(withoutTemplate.begin() + 7, withoutTemplate.begin() + 11);
    EXPECT_EQ(skipping.log, withoutTemplate);
}

// One case of a table: the action runs on a new record and has to end in a TypeException with
// exactly this message.
struct MessageRow {
    std::string name;
    std::function<void(TimedAutomataSystem&)> action;
    std::string message;
};

TEST(ModelRecord, DuplicatesAndBadProcessesThrowTheirMessages) {
    auto parameterised = [](TimedAutomataSystem& system) {
        scope_t parameters = scope_t::create();
        parameters.addSymbol("n", typedesc_t::INT, nullptr);
        // The parameter n has no argument, so the template cannot be turned into a process as it
        // stands.
        return system.newTemplate("T", scope_t::create(), parameters);
    };
    // Duplicate locations and duplicate variables have differently worded messages, and a
    // different type does not make a second x acceptable. The name with %s and %n has to come out
    // unchanged, so it must not be used as a format string. In the last case the first
    // newProcess() succeeds, after which P names a process, and the second call rejects it as not
    // a template.
    const std::vector<MessageRow> rows = {
        {"location",
         [](TimedAutomataSystem& system) {
             automaton_t* automaton = system.newTemplate("T", scope_t::create(), scope_t::create());
             system.newLocation(automaton, "L", expression_t());
             system.newLocation(automaton, "L", expression_t());
         },
         "Duplicate definition of L"},
        {"format characters",
         [](TimedAutomataSystem& system) {
             automaton_t* automaton = system.newTemplate("T", scope_t::create(), scope_t::create());
             system.newLocation(automaton, "a%sb%n", expression_t());
             system.newLocation(automaton, "a%sb%n", expression_t());
         },
         "Duplicate definition of a%sb%n"},
        {"global",
         [](TimedAutomataSystem& system) {
             system.newVariable(system.getGlobals(), typedesc_t::INT, "x", expression_t());
             system.newVariable(system.getGlobals(), typedesc_t::BOOL, "x", expression_t());
         },
         "Duplicate definition of identifier x"},
        {"parameterised template",
         [&](TimedAutomataSystem& system) {
             symbolref_t symbol = parameterised(system)->symbol;
             system.newProcess(symbol);
         },
         "Invalid use of parameterised template: T"},
        {"variable",
         [](TimedAutomataSystem& system) {
             symbolref_t symbol = system.newVariable(system.getGlobals(), typedesc_t::INT, "x", expression_t())->symbol;
             system.newProcess(symbol);
         },
         "Not a template: x"},
        {"process named twice",
         [](TimedAutomataSystem& system) {
             system.newTemplate("P", scope_t::create(), scope_t::create());
             symbolref_t first = resolve(system.getGlobals().frame, "P");
             system.newProcess(first);
             symbolref_t second = resolve(system.getGlobals().frame, "P");
             system.newProcess(second);
         },
         "Not a template: P"},
    };
    for (const MessageRow& row : rows) {
        // A new record for each row, so that names like T and x from one case do not count as
        // duplicates in the next.
        TimedAutomataSystem system;
        try {
            row.action(system);
            ADD_FAILURE() << row.name << ": nothing thrown";
        } catch (const TypeException& exception) {
            EXPECT_EQ(std::string(exception.what()), row.message) << row.name;
        }
    }
}

TEST(ModelRecord, DuplicatesAreAddedBeforeTheThrowAndShadow) {
    TimedAutomataSystem system;
    automaton_t* automaton = system.newTemplate("T", scope_t::create(), scope_t::create());
    system.newLocation(automaton, "L", expression_t());
    EXPECT_THROW(system.newLocation(automaton, "L", expression_t()), TypeException);
    // The location was stored despite the exception, with the next index. A caller that catches
    // the error and goes on finds both, and the name L now leads to the later one.
    ASSERT_EQ(automaton->locations.size(), 2u);
    EXPECT_EQ(automaton->locations.front().index, 0);
    EXPECT_EQ(automaton->locations.back().index, 1);
    EXPECT_EQ(resolve(automaton->frame, "L").getData(), &automaton->locations.back());

    declarations_t& globals = system.getGlobals();
    typedesc_t constInt = typedesc_t::INT.setPrefix(true, prefix_t::CONSTANT);
    vardecl_t* first = system.newVariable(globals, constInt, "x", constant(1));
    EXPECT_THROW(system.newVariable(globals, constInt, "x", constant(2)), TypeException);
    // The exception leaves no returned pointer, so the second entry is fetched from the end of the
    // list. The pointer to the first is still used below, so adding an entry must not move the
    // earlier ones.
    vardecl_t& second = globals.variables.back();
    EXPECT_NE(&second, first);
    EXPECT_EQ(resolve(globals.frame, "x"), second.symbol);
    // The duplicate is stored without its initialiser 2 and does not enter the constants. The
    // valuation keeps the single value 1, under the first symbol, although the name x now resolves
    // to the second.
    EXPECT_TRUE(second.initialiser.empty());
    EXPECT_EQ(system.getConstants().size(), 1u);
    EXPECT_EQ(system.getConstants().count(first->symbol), 1u);
    ASSERT_EQ(system.getConstantValuation().size(), 1u);
    EXPECT_EQ(system.getConstantValuation().at(first->symbol).getValue(), 1);

    funcdecl_t* function = nullptr;
    typedesc_t functionType = typedesc_t::createFunction(scope_t::create(), typedesc_t::VOID);
    EXPECT_TRUE(system.newFunction(globals, functionType, "f", function));
    funcdecl_t* firstFunction = function;
    // A duplicate function is reported by the result false and not by an exception. The out
    // parameter is set all the same, to the new entry, so a caller can go on filling in the body.
    EXPECT_FALSE(system.newFunction(globals, functionType, "f", function));
    EXPECT_NE(function, firstFunction);
    EXPECT_EQ(resolve(globals.frame, "f").getData(), function);
}

TEST(ModelRecord, OnlyGlobalAndTemplateConstantsEnterTheValuation) {
    TimedAutomataSystem system;
    declarations_t& globals = system.getGlobals();
    typedesc_t constInt = typedesc_t::INT.setPrefix(true, prefix_t::CONSTANT);
    vardecl_t* global = system.newVariable(globals, constInt, "N", constant(4));
    // Has an initialiser but no constant prefix, so it stays out of the valuation.
    system.newVariable(globals, typedesc_t::INT, "v", constant(5));
    automaton_t* automaton = system.newTemplate("T", scope_t::create(), scope_t::create());
    vardecl_t* local = system.newVariable(*automaton, constInt, "M", constant(6));
    funcdecl_t* function = nullptr;
    system.newFunction(globals, typedesc_t::createFunction(scope_t::create(), typedesc_t::VOID), "f", function);
    scope_t body = scope_t::createChild(globals.frame);
    // The constant K keeps its initialiser 7, but it is added to the function's locals and to the
    // body's scope. It is found neither in the global scope nor among the constants of the record.
    vardecl_t* inFunction = system.newLocalVariable(function, body, constInt, "K", constant(7));

    EXPECT_EQ(system.getConstants(), (std::set<symbolref_t>{global->symbol, local->symbol}));
    EXPECT_EQ(system.getConstantValuation().size(), 2u);
    // The size is checked before this line because the index operator of a map would add a missing
    // key with an empty value.
    EXPECT_EQ(system.getConstantValuation()[local->symbol].getValue(), 6);
    EXPECT_EQ(inFunction->initialiser.getValue(), 7);
    EXPECT_EQ(&function->locals.back(), inFunction);
    EXPECT_EQ(resolve(body, "K"), inFunction->symbol);
    EXPECT_EQ(globals.frame.getIndexOf("K"), -1);
}

TEST(ModelRecord, NumbersTemplatesEdgesAndProcesses) {
    TimedAutomataSystem system;
    automaton_t* first = system.newTemplate("T", scope_t::create(), scope_t::create());
    automaton_t* second = system.newTemplate("U", scope_t::create(), scope_t::create());
    EXPECT_EQ(first->number, 0);
    EXPECT_EQ(second->number, 1);
    location_t* a = system.newLocation(first, "A", expression_t());
    // Two edges in the first template show below that edges are numbered per template: the first
    // edge of the second template has number 0 again, not 2.
    system.newEdge(first, a->symbol, a->symbol, true);
    system.newEdge(first, a->symbol, a->symbol, true);
    location_t* b = system.newLocation(second, "B", expression_t());
    location_t* c = system.newLocation(second, "C", expression_t());
    transition_t* edge = system.newEdge(second, b->symbol, c->symbol, false);
    EXPECT_EQ(edge->number, 0);
    // The edge points at the stored locations themselves, found through the symbols it was given.
    EXPECT_EQ(edge->source, b);
    EXPECT_EQ(edge->target, c);
    EXPECT_FALSE(edge->controllable);
    EXPECT_TRUE(edge->guard.empty() && edge->update.empty() && edge->sync.empty() && edge->select.empty());
    // The symbol of a template is no location, so it cannot be the source of an edge.
    EXPECT_THROW(system.newEdge(second, second->symbol, c->symbol, true), Bug);

    system.newInstance("I", first);
    std::vector<int32_t> numbers;
    for (const char* name : {"T", "U", "I"}) {
        symbolref_t symbol = resolve(system.getGlobals().frame, name);
        // Processes share one count in the order they are made, whether they come from a template
        // or an instance. The call also updates the symbol it is given: afterwards its type is
        // PROCESS, and it equals what the global scope returns for the name.
        numbers.push_back(system.newProcess(symbol)->number);
        EXPECT_EQ(symbol.getType().getBase(), typedesc_t::PROCESS);
        EXPECT_EQ(resolve(system.getGlobals().frame, name), symbol);
    }
    EXPECT_EQ(numbers, (std::vector<int32_t>{0, 1, 2}));
}

TEST(ModelRecord, ProcessesCopyTheInstanceAndArrayOverTheTemplateSet) {
    TimedAutomataSystem system;
    scope_t templateSet = scope_t::create();
    typedesc_t scalarOfTwo = typedesc_t::createScalarSet(constant(0), constant(1));
    typedesc_t oneToThree = typedesc_t::createInteger(constant(1), constant(3));
    templateSet.addSymbol("s1", scalarOfTwo, nullptr);
    templateSet.addSymbol("s2", oneToThree, nullptr);
    scope_t parameters = scope_t::create();
    symbolref_t n = parameters.addSymbol("n", typedesc_t::INT, nullptr);
    automaton_t* set = system.newTemplate("S", templateSet, parameters);
    // The template's frame holds the two members of the set first and then the parameter, which
    // makes 2 + 1 = 3 symbols with n at index 2. It is the same symbol n and not a copy, so it can
    // serve as the key for the argument.
    EXPECT_EQ(set->frame.getSize(), 3u);
    EXPECT_EQ(set->frame.getSymbol(2), n);
    EXPECT_EQ(set->frame.getParent(), system.getGlobals().frame);

    instantiation_t* instance = system.newInstance("I", set);
    // Set before newProcess(), because the process takes its arguments over from the instance at
    // that call.
    instance->arguments[n] = constant(9);
    symbolref_t symbol = instance->symbol;
    instantiation_t* process = system.newProcess(symbol);
    EXPECT_EQ(process->automaton, set);
    EXPECT_EQ(process->arguments.at(n).getValue(), 9);
    // The type nests one array per member of the set, the first member outermost: an array over s1
    // (0..1) of an array over s2 (1..3) of PROCESS, so it describes 2 * 3 = 6 processes. The
    // parameter n adds no dimension, as it is bound by its argument.
    typedesc_t type = symbol.getType();
    ASSERT_EQ(type.getBase(), typedesc_t::ARRAY);
    EXPECT_EQ(type.getArraySize(), scalarOfTwo);
    ASSERT_EQ(type.getSub().getBase(), typedesc_t::ARRAY);
    EXPECT_EQ(type.getSub().getArraySize(), oneToThree);
    EXPECT_EQ(type.getSub().getSub().getBase(), typedesc_t::PROCESS);
    EXPECT_EQ(type.getSub().getSub().getFrame(), set->frame);

    automaton_t* plain = system.newTemplate("P", scope_t::create(), scope_t::create());
    symbolref_t plainSymbol = plain->symbol;
    instantiation_t* plainProcess = system.newProcess(plainSymbol);
    // Without a set there is no array around the process, and without parameters there are no
    // arguments.
    EXPECT_EQ(plainSymbol.getType().getBase(), typedesc_t::PROCESS);
    EXPECT_TRUE(plainProcess->arguments.empty());
}

// Function bodies with nested statements go with the record; LeakSanitizer
// and AddressSanitizer check that nothing is left or freed twice.
TEST(ModelRecord, DestroysFunctionBodies) {
    // Held by pointer so that the record can be destroyed inside the test, while the handles to
    // frames, symbols and expressions made here are still alive.
    auto system = std::make_unique<TimedAutomataSystem>();
    declarations_t& globals = system->getGlobals();
    funcdecl_t* function = nullptr;
    system->newFunction(globals, typedesc_t::createFunction(scope_t::create(), typedesc_t::INT), "f", function);
    scope_t frame = scope_t::createChild(globals.frame);
    symbolref_t i = frame.addSymbol("i", typedesc_t::createInteger(constant(0), constant(3)), nullptr);
    expression_t condition = expression_t::createIdentifier(at, i);
    // Mixes the kinds of statement that own others, and includes missing parts: a null body, a
    // block around null and an if without an else. Several statements share the handle for the
    // condition, so destroying one of them must release a share and not the expression itself.
    function->body = block(
        block(std::make_unique<WhileStatement>(condition, block(exprStatement(condition)))),
        ifStatement(condition, block(returnStatement(constant(1))), ifStatement(condition, returnStatement())),
        std::make_unique<IterationStatement>(i, frame, nullptr),
        std::make_unique<ForStatement>(condition, condition, condition, block(nullptr)), returnStatement(condition));
    system->newLocalVariable(function, frame, typedesc_t::INT, "local", constant(0));
    function->changes.insert(i);
    // The loops and the ifs may all fall through, so the answer rests on the return at the end of
    // the block. It is asked before the reset, since function and globals refer into the record
    // and must not be used afterwards.
    EXPECT_TRUE(function->body->alwaysReturns());
    system.reset();
}

}  // namespace
}  // namespace lang_test
