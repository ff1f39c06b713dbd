// The compiler's scope tree built from model records: which declarations
// become which nodes, lookup by symbol identity, the dump lines, and the
// release of a very wide tree.

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "compiler/Symbol.h"
#include "lang/Statement.h"
#include "lang/TimedAutomataSystem.h"

using namespace compiler;

namespace compiler_test {
namespace {

using namespace VORN;

// Builds small models through the model's own creation calls, lets a root Symbol build its tree
// from a frame, and checks the nodes by name, order, position and symbol identity. In the tests
// the declarations are complete before build runs, and the expected child order follows the order
// in which they were made. The helpers below shorten expressions and types, look up symbols by
// name and turn a tree into text. Node pointers are borrowed from the tree that the root handle
// keeps alive, so they must not be used once that handle is reset.
constexpr position_t at{0, 0};

expression_t number(int32_t value) { return expression_t::createConstant(at, value); }
typedesc_t range(int32_t lower, int32_t upper) { return typedesc_t::createInteger(number(lower), number(upper)); }

// A failed lookup is reported together with the name but does not stop the test, because
// EXPECT_TRUE is not fatal. The caller then goes on with whatever the symbol holds.
symbolref_t resolve(const scope_t& scope, const std::string& name) {
    symbolref_t symbol;
    EXPECT_TRUE(scope.resolve(name, symbol)) << name;
    return symbol;
}

std::string dumped(const Symbol& node) {
    std::ostringstream out;
    node.dump(out, "");
    return out.str();
}

// Children's names, in order.
std::vector<std::string> childNames(const Symbol& node) {
    std::vector<std::string> names;
    for (const base::Handle<Symbol>& child : node.children()) names.push_back(child->name);
    return names;
}

TEST(ScopeTree, DumpsOneLinePerNodeIndentedByNesting) {
    TimedAutomataSystem model;
    declarations_t& globals = model.getGlobals();
    model.newVariable(globals, range(0, 5), "x", expression_t());
    model.newVariable(globals, typedesc_t::createArray(range(0, 2), range(0, 5)), "a", expression_t());
    scope_t fields = scope_t::create();
    fields.addSymbol("f", typedesc_t::INT, nullptr);
    fields.addSymbol("g", typedesc_t::BOOL, nullptr);
    // The const prefix is set on the record type as a whole while both fields are declared without
    // it. The check on g further down therefore shows that build hands the prefix on to the field
    // nodes.
    model.newVariable(globals, typedesc_t::createRecord(fields).setPrefix(true, prefix_t::CONSTANT), "r",
                      expression_t());

    base::Handle<Symbol> root(new Symbol());
    root->build(globals.frame);
    // The type names of a fresh model record add nothing; its reference
    // clock is the first node.
    ASSERT_EQ(childNames(*root), (std::vector<std::string>{"t(0)", "x", "a", "r"}));
    Symbol* x = root->children()[1].get();
    // Sizes, bounds and offsets are filled in by hand, since building the tree leaves them at 0.
    // Mostly different numbers make a mixed-up column visible in the dump.
    x->size = 1;
    x->setOffset(3);
    Symbol* a = root->children()[2].get();
    a->lower = -1;
    a->upper = 1;
    a->size = 3;
    a->setOffset(4);
    // The offset is given as an absolute one but stored relative to the parent: with a at 4,
    // setting 6 stores 6 - 4 = 2, and getOffset adds the parent's 4 again. The offset of a is set
    // first because the child's stored value depends on it.
    a->firstChild()->setOffset(6);
    EXPECT_EQ(a->firstChild()->offset, 2u);
    EXPECT_EQ(a->firstChild()->getOffset(), 6u);

    // The dump prints the stored offset, so the element of a shows 2 and not 6. Each nesting level
    // adds four spaces.
    EXPECT_EQ(dumped(*root),
              "name: '', array: 0 to 0, size: 0, offset: 0, ref: 0, type: null\n"
              "    name: 't(0)', array: 0 to 0, size: 0, offset: 0, ref: 0, type: clock\n"
              "    name: 'x', array: 0 to 0, size: 1, offset: 3, ref: 0, type: int(0,5)\n"
              "    name: 'a', array: -1 to 1, size: 3, offset: 4, ref: 0, type: int[int(0,2)]\n"
              "        name: '', array: 0 to 0, size: 0, offset: 2, ref: 0, type: int(0,5)\n"
              "    name: 'r', array: 0 to 0, size: 0, offset: 0, ref: 0, type: struct { int f; bool g; }\n"
              "        name: 'f', array: 0 to 0, size: 0, offset: 0, ref: 0, type: int\n"
              "        name: 'g', array: 0 to 0, size: 0, offset: 0, ref: 0, type: bool\n");

    // Fields carry their position and symbol, and the record's const prefix.
    Symbol* r = root->children()[3].get();
    // getChild takes the position in the declaring frame, counted from 0. Position 1 is g, and
    // position 2, one past the last field, answers null.
    Symbol* g = r->getChild(1);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->name, "g");
    EXPECT_TRUE(g->symbol() == fields.getSymbol(1));
    EXPECT_TRUE(g->type.hasPrefix(prefix_t::CONSTANT));
    EXPECT_EQ(r->getChild(2), nullptr);
    EXPECT_TRUE(r->initialisable);
}

// Nested blocks do not get nodes of their own. Their locals are listed flat under the function,
// after the result and the parameters, so two locals may share a name there.
TEST(ScopeTree, FunctionsHoldTheirResultParametersAndEveryBlocksLocals) {
    TimedAutomataSystem model;
    declarations_t& globals = model.getGlobals();
    model.newVariable(globals, typedesc_t::INT, "x", expression_t());

    // int f(int p) { int l = 1; { int l = 2; } }
    scope_t parameters = scope_t::createChild(globals.frame);
    parameters.addSymbol("p", typedesc_t::INT, nullptr);
    funcdecl_t* f = nullptr;
    model.newFunction(globals, typedesc_t::createFunction(parameters, typedesc_t::INT), "f", f);
    scope_t bodyFrame = scope_t::createChild(globals.frame);
    // The body frame takes in the parameters so that p is visible in the body. The expected
    // children still list p once, so its presence in both frames must not produce a second node.
    bodyFrame.add(parameters);
    vardecl_t* outer = model.newLocalVariable(f, bodyFrame, typedesc_t::INT, "l", number(1));
    scope_t innerFrame = scope_t::createChild(bodyFrame);
    vardecl_t* inner = model.newLocalVariable(f, innerFrame, typedesc_t::INT, "l", number(2));
    f->body = std::make_unique<BlockStatement>(bodyFrame);
    f->body->push(std::make_unique<BlockStatement>(innerFrame));

    // void g() {}
    funcdecl_t* g = nullptr;
    model.newFunction(globals, typedesc_t::createFunction(scope_t::create(), typedesc_t::VOID), "g", g);
    // The block of g has an empty frame, which leaves the result as its one expected child.
    g->body = std::make_unique<BlockStatement>(scope_t::createChild(globals.frame));

    base::Handle<Symbol> root(new Symbol());
    root->build(globals.frame);
    Symbol* fNode = root->find(f->symbol);
    ASSERT_NE(fNode, nullptr);
    EXPECT_EQ(fNode->data, f);
    // The first l is the one from the outer block and the second the one from the inner block.
    EXPECT_EQ(childNames(*fNode), (std::vector<std::string>{"return value", "p", "l", "l"}));
    // Both locals are called l, so a search by name could not tell them apart. The symbols are
    // different, and each must lead to its own node.
    Symbol* outerNode = fNode->find(outer->symbol);
    Symbol* innerNode = fNode->find(inner->symbol);
    ASSERT_NE(outerNode, nullptr);
    ASSERT_NE(innerNode, nullptr);
    EXPECT_NE(outerNode, innerNode);
    EXPECT_EQ(outerNode, fNode->children()[2].get());
    EXPECT_EQ(innerNode, fNode->children()[3].get());
    EXPECT_TRUE(innerNode->initialisable);
    // The value 2 belongs to the inner l. Finding 1 here would mean that the two declarations had
    // been mixed up.
    EXPECT_TRUE(innerNode->initialiser.equal(number(2)));
    // Lookup moves outwards: from the result node to its function's locals
    // and to the globals.
    Symbol* result = fNode->firstChild();
    EXPECT_TRUE(result->symbol().empty());
    // The result node is a leaf, so the search has to climb: one step to f for the local, and one
    // more to the root for the global x, which sits at index 1 after the reference clock.
    EXPECT_EQ(result->find(outer->symbol), outerNode);
    EXPECT_EQ(result->find(resolve(globals.frame, "x")), root->children()[1].get());

    Symbol* gNode = root->find(g->symbol);
    ASSERT_NE(gNode, nullptr);
    ASSERT_EQ(childNames(*gNode), std::vector<std::string>{"return value"});
    // A function without a result still gets the node, so the first child of a function node is
    // its result in both cases.
    EXPECT_EQ(gNode->firstChild()->type, typedesc_t::VOID);

    // A void declaration adds a node and answers null; type names add none.
    Symbol scratch;
    EXPECT_EQ(scratch.addDeclaration("v", typedesc_t::VOID, nullptr), nullptr);
    EXPECT_EQ(scratch.addDeclaration("T", typedesc_t::createTypeName(typedesc_t::INT), nullptr), nullptr);
    EXPECT_EQ(childNames(scratch), std::vector<std::string>{"v"});
}

TEST(ScopeTree, ArraysReferencesAndProcesses) {
    TimedAutomataSystem model;
    declarations_t& globals = model.getGlobals();
    // int(0,5) m[2][3] = {...}: two unnamed element levels.
    const typedesc_t matrix = typedesc_t::createArray(range(0, 1), typedesc_t::createArray(range(0, 2), range(0, 5)));
    const expression_t values = number(7);
    // The prefix is put on the outermost array type, and the initialiser is a plain 7. It serves
    // only as a recognisable expression to compare with, not as a matching matrix value.
    vardecl_t* m = model.newVariable(globals, matrix.setPrefix(true, prefix_t::META), "m", values);

    // Template T(int p, int &q) with a local type name, a variable and a
    // location; instance I(3, m) on the system line.
    scope_t parameters = scope_t::create();
    symbolref_t p = parameters.addSymbol("p", typedesc_t::INT, nullptr);
    symbolref_t q = parameters.addSymbol("q", typedesc_t::INT.setPrefix(true, prefix_t::REFERENCE), nullptr);
    automaton_t* t = model.newTemplate("T", scope_t::create(), parameters);
    // The type name takes a position in the template's frame although it gets no node. The
    // positions are p 0, q 1, Local 2, v 3 and A 4.
    t->frame.addSymbol("Local", typedesc_t::createTypeName(typedesc_t::INT), nullptr);
    vardecl_t* v = model.newVariable(*t, typedesc_t::INT, "v", expression_t());
    location_t* a = model.newLocation(t, "A", expression_t());
    instantiation_t* instance = model.newInstance("I", t);
    // Arguments are keyed by the parameter's symbol, which is why p and q were kept when they were
    // declared.
    instance->arguments[p] = number(3);
    const expression_t argument = expression_t::createIdentifier(at, m->symbol);
    instance->arguments[q] = argument;
    symbolref_t processSymbol = resolve(globals.frame, "I");
    model.newProcess(processSymbol);

    // Template S with template set k in [0, 1]: an array of processes.
    scope_t set = scope_t::create();
    symbolref_t k = set.addSymbol("k", range(0, 1), nullptr);
    automaton_t* s = model.newTemplate("S", set, scope_t::create());
    model.newLocation(s, "B", expression_t());
    symbolref_t sSymbol = resolve(globals.frame, "S");
    model.newProcess(sSymbol);

    base::Handle<Symbol> root(new Symbol());
    root->build(globals.frame);
    EXPECT_EQ(childNames(*root), (std::vector<std::string>{"t(0)", "m", "I", "S"}))
        << "templates and instances take no node";

    Symbol* mNode = root->find(m->symbol);
    ASSERT_NE(mNode, nullptr);
    Symbol* row = mNode->firstChild();
    ASSERT_NE(row, nullptr);
    Symbol* cell = row->firstChild();
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(row->name, "");
    EXPECT_EQ(cell->name, "");
    EXPECT_TRUE(cell->type.hasPrefix(prefix_t::META)) << "prefixes reach the elements";
    // The element nodes share the declaration record of m, so code that starts from a cell still
    // reaches the variable it belongs to.
    EXPECT_EQ(cell->data, m);
    EXPECT_TRUE(cell->initialisable);
    EXPECT_TRUE(cell->initialiser.equal(values)) << "each level sees the whole initialiser";

    Symbol* process = root->find(processSymbol);
    ASSERT_NE(process, nullptr);
    EXPECT_EQ(childNames(*process), (std::vector<std::string>{"p", "q", "v", "A"})) << "no node for the type name";
    EXPECT_EQ(process->getChild(0)->name, "p");
    EXPECT_EQ(process->getChild(2), nullptr) << "position 2 is the type name";
    // Frame positions and child indices drift apart after a skipped declaration: v is position 3
    // here but index 2 among the children.
    EXPECT_EQ(process->getChild(3), process->find(v->symbol));
    EXPECT_EQ(process->getChild(4), process->find(a->symbol));
    Symbol* pNode = process->find(p);
    EXPECT_TRUE(pNode->hasArgument);
    EXPECT_TRUE(pNode->initialisable);
    EXPECT_TRUE(pNode->initialiser.equal(number(3)));
    Symbol* qNode = process->find(q);
    EXPECT_TRUE(qNode->isReference);
    EXPECT_TRUE(qNode->initialiser.equal(argument));
    // A reference gets one unnamed child that stands for the value referred to, and that child's
    // type has lost the reference prefix.
    ASSERT_EQ(qNode->children().size(), 1u);
    EXPECT_EQ(qNode->firstChild()->type.toString(), "int") << "the referenced value, without the prefix";
    EXPECT_TRUE(qNode->firstChild()->symbol().empty());
    EXPECT_FALSE(process->find(v->symbol)->hasArgument);

    // The array of processes: its element node has no symbol, so a lookup
    // from the array node falls through to the root.
    Symbol* sNode = root->find(sSymbol);
    ASSERT_NE(sNode, nullptr);
    // The set has two values, 0 and 1, yet there is a single element node, which describes the
    // members of every process in the array.
    ASSERT_EQ(sNode->children().size(), 1u);
    Symbol* element = sNode->firstChild();
    EXPECT_TRUE(element->symbol().empty());
    EXPECT_EQ(sNode->find(m->symbol), mNode);
    EXPECT_EQ(childNames(*element), (std::vector<std::string>{"k", "B"}));
    EXPECT_EQ(element->find(k), element->firstChild());
    // The search goes from a node outwards and does not descend into children's scopes, so k can
    // be found from the element but not from the root.
    EXPECT_EQ(root->find(k), nullptr) << "members are not visible from outside";
}

TEST(ScopeTree, AWideScopeIsFoundByMapAndReleasedWithoutDeepRecursion) {
    constexpr int kDeclarations = 200000;
    scope_t wide = scope_t::create();
    // Every declaration has the same name, so only the symbol can tell them apart.
    for (int index = 0; index < kDeclarations; ++index) wide.addSymbol("v", typedesc_t::INT, nullptr);
    base::Handle<Symbol> root(new Symbol());
    root->build(wide);
    // The frame was created directly and is not a model's globals, so no reference clock is added
    // to the count.
    ASSERT_EQ(root->children().size(), static_cast<size_t>(kDeclarations));
    // Same names, told apart by symbol.
    Symbol* last = root->find(wide.getSymbol(kDeclarations - 1));
    ASSERT_NE(last, nullptr);
    // Ids follow the declaration order from 0, which makes the last one 199999.
    EXPECT_EQ(last->id, kDeclarations - 1);
    EXPECT_EQ(root->find(wide.getSymbol(0)), root->firstChild());
    // Releasing the tree inside the test body is the check itself: if the release nested one call
    // per sibling, 200000 levels could exhaust the stack and end the process. The node pointers
    // above dangle afterwards.
    root.reset();
}

}  // namespace
}  // namespace compiler_test
