#pragma once

#include <cstdint>
#include <exception>
#include <string>

#include "lang/CountedHandle.h"
#include "lang/Type.h"

namespace VORN {

class SymbolNode;
class ScopeNode;
class scope_t;

// A counted handle to a named symbol of a scope. Symbols compare by node
// identity and are ordered by node address, the key order of every set and
// map of symbols; that order can differ between runs, so nothing shown to a
// client may depend on it.
//
// The empty handle answers the empty name, the empty type and null data.
class symbolref_t : public CountedHandle<SymbolNode> {
public:
    symbolref_t() = default;

    bool operator==(const symbolref_t& other) const { return identity() == other.identity(); }
    bool operator!=(const symbolref_t& other) const { return identity() != other.identity(); }
    bool operator<(const symbolref_t& other) const;

    const std::string& getName() const;
    typedesc_t getType() const;
    // Replaces the type; throws Bug on the empty handle.
    void setType(const typedesc_t& type);

    // The record the symbol names (variable, function, location, template,
    // instance or process record), or null. The symbol does not own it.
    void* getData() const;
    const void* getDataConst() const;
    // Throws Bug on the empty handle.
    void setData(void* data);

    // The scope that holds the symbol. The symbol does not keep it alive: the
    // scope must still exist.
    scope_t getFrame() const;

private:
    friend class ScopeNode;
    friend class scope_t;
    symbolref_t(SymbolNode* node, Adopt adopt);
};

// Thrown by scope_t::getParent on a scope without a parent.
class NoParentException : public std::exception {};

// A counted handle to a scope: symbols in order of addition and an index
// from name to the newest symbol of that name. The parent is not counted, so
// a child scope must not outlive its parent.
//
// The empty handle has size 0, maps no name and resolves nothing.
class scope_t : public CountedHandle<ScopeNode> {
public:
    scope_t() = default;

    bool operator==(const scope_t& other) const { return identity() == other.identity(); }
    bool operator!=(const scope_t& other) const { return identity() != other.identity(); }

    // A new root scope: no parent, no symbols.
    static scope_t create();
    // A new scope whose parent is `parent`, which must outlive it.
    static scope_t createChild(const scope_t& parent);

    bool hasParent() const;
    // Throws NoParentException for a root scope (and for the empty handle).
    scope_t getParent() const;

    uint32_t getSize() const;
    // Symbol `index` in order of addition; throws Bug when index >= getSize().
    symbolref_t getSymbol(uint32_t index) const;
    // The position of the symbol `name` maps to in this scope alone, -1 when
    // the name is not there.
    int32_t getIndexOf(const std::string& name) const;

    // Looks the name up in this scope, then in its parent, the parent's
    // parent and so on; an inner symbol hides an outer one. True and the
    // symbol in `symbol` when found; never throws.
    bool resolve(const std::string& name, symbolref_t& symbol) const;

    // Appends a new symbol held by this scope and returns it. A non-empty
    // name is mapped to it, shadowing an earlier symbol of that name (which
    // stays in the scope); an empty name is never found. Throws Bug on the
    // empty handle.
    symbolref_t addSymbol(const std::string& name, const typedesc_t& type, void* data);
    // Appends every symbol of `other` in order, the very same symbols (they
    // keep their owner), and maps their names as addSymbol does.
    void add(const scope_t& other);

private:
    friend class symbolref_t;
    scope_t(ScopeNode* node, Adopt adopt);
    scope_t(ScopeNode* node, Share share);
};

}  // namespace VORN
