/*
 * Implements symbols and nested scopes as light handles to counted nodes. A scope keeps its
 * symbols in order of addition, with an index by name beside them, and a name lookup climbs from a
 * scope through its parents. Scopes hold counted references to their symbols, while the links from
 * symbol to scope and from child to parent are plain pointers. Code that follows those links
 * therefore needs the target scope to be kept alive elsewhere.
 */
#include "lang/Symbol.h"

#include <functional>
#include <map>
#include <vector>

#include "base/Bug.h"

using base::Bug;

namespace VORN {

// The state shared by the handles to one symbol: a type or data pointer set through one handle is
// seen through the others.
class SymbolNode : public CountedNode {
public:
    SymbolNode(ScopeNode* owner, const typedesc_t& type, void* data, const std::string& name)
        : owner(owner), type(type), data(data), name(name) {}

    // Not counted: a symbol does not keep its scope alive.
    ScopeNode* owner;
    typedesc_t type;
    // Kept as a bare pointer that nothing here deletes, so its owner must keep the target valid
    // while it is in use.
    void* data;
    std::string name;
};

// Symbols and index must change together, which is why additions go through append; the index
// stores places in the vector, so removing or reordering symbols would break it.
class ScopeNode : public CountedNode {
public:
    explicit ScopeNode(ScopeNode* parent) : parent(parent) {}

    void append(const symbolref_t& symbol, const std::string& name) {
        symbols.push_back(symbol);
        // A repeated name points to the newest symbol: adding "x" twice to a new scope leaves both
        // at 0 and 1, and the index gives 1. Unnamed symbols can be reached by position only.
        if (!name.empty()) index[name] = static_cast<int32_t>(symbols.size() - 1);
    }

    // Null for a root scope. Not counted, so that a child scope reached from
    // a type in its parent makes no cycle of counts.
    ScopeNode* parent;
    std::vector<symbolref_t> symbols;
    std::map<std::string, int32_t> index;
};

namespace {

// Gives getName something lasting to refer to when the symbol is empty, since it returns a
// reference.
const std::string kNoName;

}  // namespace

// ---- symbolref_t -----------------------------------------------------------

symbolref_t::symbolref_t(SymbolNode* node, Adopt adopt) : CountedHandle(node, adopt) {}

// std::less gives a total order even for unrelated pointers, which the built-in < does not
// promise. Names play no part, so two symbols of the same name stay distinct in a set.
bool symbolref_t::operator<(const symbolref_t& other) const {
    return std::less<const void*>()(identity(), other.identity());
}

const std::string& symbolref_t::getName() const { return empty() ? kNoName : node()->name; }

typedesc_t symbolref_t::getType() const { return empty() ? typedesc_t() : node()->type; }

void symbolref_t::setType(const typedesc_t& type) {
    if (empty()) throw Bug("setType on the empty symbol");
    node()->type = type;
}

void* symbolref_t::getData() const { return empty() ? nullptr : node()->data; }

const void* symbolref_t::getDataConst() const { return getData(); }

void symbolref_t::setData(void* data) {
    if (empty()) throw Bug("setData on the empty symbol");
    node()->data = data;
}

// Returns the scope the symbol was created in, even after scope_t::add has put it into others.
// That scope must still exist.
scope_t symbolref_t::getFrame() const {
    return empty() ? scope_t() : scope_t(node()->owner, scope_t::Share());
}

// ---- scope_t ---------------------------------------------------------------

scope_t::scope_t(ScopeNode* node, Adopt adopt) : CountedHandle(node, adopt) {}

scope_t::scope_t(ScopeNode* node, Share share) : CountedHandle(node, share) {}

// A newly made node is adopted, while a node that other handles already hold is shared.
scope_t scope_t::create() { return scope_t(new ScopeNode(nullptr), Adopt()); }

// The child stores only a plain pointer to its parent, so the caller must keep the parent alive
// for as long as the child may look upward.
scope_t scope_t::createChild(const scope_t& parent) {
    if (parent.empty()) throw Bug("createChild of the empty scope");
    return scope_t(new ScopeNode(parent.node()), Adopt());
}

bool scope_t::hasParent() const { return !empty() && node()->parent != nullptr; }

scope_t scope_t::getParent() const {
    if (!hasParent()) throw NoParentException();
    return scope_t(node()->parent, Share());
}

uint32_t scope_t::getSize() const { return empty() ? 0 : static_cast<uint32_t>(node()->symbols.size()); }

symbolref_t scope_t::getSymbol(uint32_t index) const {
    // An empty scope has size 0, so this check also rejects it before node() is followed.
    if (index >= getSize()) throw Bug("Symbol %u of a scope of %u symbols", index, getSize());
    return node()->symbols[index];
}

// Looks in this scope alone; resolve is the one that climbs to the parents.
int32_t scope_t::getIndexOf(const std::string& name) const {
    if (empty()) return -1;
    auto found = node()->index.find(name);
    return found == node()->index.end() ? -1 : found->second;
}

// The nearest scope wins, so an inner name hides an outer one. When nothing matches, `symbol`
// keeps its former value.
bool scope_t::resolve(const std::string& name, symbolref_t& symbol) const {
    for (const ScopeNode* scope = empty() ? nullptr : node(); scope != nullptr; scope = scope->parent) {
        auto found = scope->index.find(name);
        if (found != scope->index.end()) {
            symbol = scope->symbols[found->second];
            return true;
        }
    }
    return false;
}

symbolref_t scope_t::addSymbol(const std::string& name, const typedesc_t& type, void* data) {
    if (empty()) throw Bug("addSymbol on the empty scope");
    symbolref_t symbol(new SymbolNode(node(), type, data, name), symbolref_t::Adopt());
    node()->append(symbol, name);
    return symbol;
}

void scope_t::add(const scope_t& other) {
    // n is read once, so adding a scope of two symbols to itself ends with four entries instead of
    // looping on.
    if (empty()) throw Bug("add on the empty scope");
    // Index by position: `other` may be this very scope.
    for (uint32_t i = 0, n = other.getSize(); i < n; ++i) {
        // A handle of its own, not a reference into the vector, stays valid when append makes that
        // vector grow. The symbol is shared, not cloned, and keeps its owner.
        symbolref_t symbol = other.getSymbol(i);
        node()->append(symbol, symbol.getName());
    }
}

}  // namespace VORN
