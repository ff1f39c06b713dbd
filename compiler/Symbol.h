#pragma once

// The compiler's scope tree. It mirrors the declarations of a model record:
// one node per declared name, and below it one node per record field, one
// for the element of an array, one for the value a reference designates, one
// per parameter and local of a function (after its "return value" node) and
// one per member of a process. A node carries what the layout of the
// variable table needs: type, initialiser or argument, the evaluated index
// range of an array, the number of slots of the node and everything below
// it, and its slot offset.
//
// Names in expressions are resolved by looking the model-language symbol up
// from the compiler's current node outwards through the parents, by symbol
// identity and never by name, so equal names declared in different blocks or
// processes stay apart.
//
// A node owns its children through counted handles held in a vector, so
// releasing a node releases its subtree by recursing along the nesting depth
// only (which the grammar bounds), never along a chain of siblings: a global
// scope of 100,000 declarations releases in a loop. Children are found by
// symbol through a map, so the global scope of a large model needs no linear
// scan.

#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

#include "base/Object.h"
#include "lang/Expression.h"
#include "lang/StatementVisitor.h"
#include "lang/Symbol.h"
#include "lang/Type.h"

namespace compiler {

class Symbol : public base::Object, public VORN::AbstractStatementVisitor {
public:
    Symbol() = default;

    // The declared name; empty for an array's element node, "return value"
    // for a function's result node.
    std::string name;
    // The declared type, prefix bits included.
    VORN::typedesc_t type;
    // The node takes an initial value (see addDeclaration).
    bool initialisable = false;
    // The declaration's initialiser, or the argument a process parameter
    // receives; possibly empty.
    VORN::expression_t initialiser;
    // A parameter bound to an argument: a process parameter given one, and
    // every parameter of a function.
    bool hasArgument = false;
    // The declared type carries the reference prefix.
    bool isReference = false;
    // The evaluated first and last index of an array node; 0 elsewhere.
    int32_t lower = 0;
    int32_t upper = 0;
    // Variable-table slots of the node and everything below it.
    uint32_t size = 0;
    // The elements of an array node from lower to upper: none when the
    // upper index lies below the lower one.
    int64_t indexCount() const { return upper < lower ? 0 : int64_t{upper} - lower + 1; }
    // The position of the node's symbol in the scope it came from; finds a
    // record member by its position.
    int32_t id = 0;
    // Slot offset relative to the parent's absolute offset.
    uint32_t offset = 0;
    // The model record behind the symbol (variable declaration, function,
    // process or location record), not owned; null when there is none.
    void* data = nullptr;
    // Whether this is an array level of a process array whose processes did
    // not all lay their members out alike (a member's size depends on the
    // process's index). Its elements share one element node, whose offsets
    // are those of the last process; elementLayouts describes each.
    bool elementsDifferInLayout() const { return !elementLayouts.empty(); }
    // For such a level, one node per index from lower to upper describing
    // that element as it was laid out: a copy of the element node's subtree
    // without parent, so that its offset is the element's absolute address
    // (an inner level's copy has layouts of its own).
    std::vector<base::Handle<Symbol>> elementLayouts;
    // The layout of the element at the index; null when the level has none
    // or the index lies outside it.
    Symbol* elementLayout(int64_t index) const;

    // The model-language symbol the node stands for; empty on element
    // nodes, below a reference, on "return value" and below such nodes.
    const VORN::symbolref_t& symbol() const { return symbol_; }
    // Sets the symbol; the parent then finds this node by it (the first child
    // given a symbol wins).
    void setSymbol(const VORN::symbolref_t& symbol);

    Symbol* parent() const { return parent_; }
    // The children in the order they were added.
    const std::vector<base::Handle<Symbol>>& children() const { return children_; }
    Symbol* firstChild() const { return children_.empty() ? nullptr : children_.front().get(); }

    // A new node of that name and type, appended after the last child.
    Symbol* addChild(const std::string& childName, const VORN::typedesc_t& childType);

    // The node for one declaration, or null when the declaration takes none
    // (a void declaration adds a node and still answers null; type names,
    // templates and instances add nothing). See Symbol.cpp for the cases.
    Symbol* addDeclaration(const std::string& declarationName, const VORN::typedesc_t& declarationType,
                           void* declarationData);

    // addDeclaration for every symbol of the scope, in order; each node made
    // gets the symbol and its position in the scope as id.
    void build(const VORN::scope_t& scope);

    // The child standing for the symbol (identity), else the nearest
    // ancestor's such child; null when none has one.
    Symbol* find(const VORN::symbolref_t& wanted) const;

    // The first child with that id, or null.
    Symbol* getChild(int32_t childId) const;

    // Absolute slot offset: offset plus the parent's absolute offset.
    uint32_t getOffset() const;
    // Sets offset from an absolute slot offset.
    void setOffset(uint32_t absolute);

    // The subtree, one line per node in pre-order, each child's prefix four
    // spaces longer: "<prefix>name: '<name>', array: <lower> to <upper>,
    // size: <size>, offset: <offset>, ref: <0|1>, type: <type text>".
    // Without a stream, to standard output.
    void dump(const std::string& prefix) const;
    void dump(std::ostream& out, const std::string& prefix) const;

    // Builds the block's frame into this node, then walks its statements,
    // so that the locals of nested blocks join the same node.
    int visitBlockStatement(VORN::BlockStatement& block) override;

private:
    VORN::symbolref_t symbol_;
    Symbol* parent_ = nullptr;
    std::vector<base::Handle<Symbol>> children_;
    std::map<VORN::symbolref_t, Symbol*> childBySymbol_;
};

// The type below every array level of `type` (the type itself when it is
// no array): what each element of a declared array is.
VORN::typedesc_t elementBase(VORN::typedesc_t type);

// RuntimeError "Elements of process array %s differ in layout", with the
// declaration's name: an element of a level whose processes laid out
// differently was designated by an index that is not constant, whose
// element no one layout describes.
[[noreturn]] void refuseDifferingElements(const Symbol& array);

// `to` with the constant and meta prefixes added where `from` has them.
VORN::typedesc_t copyPrefixes(const VORN::typedesc_t& from, const VORN::typedesc_t& to);

}  // namespace compiler
