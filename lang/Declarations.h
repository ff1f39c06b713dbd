#pragma once

#include <list>
#include <memory>
#include <set>

#include "lang/Expression.h"

namespace VORN {

class BlockStatement;

// A variable: its symbol (whose data points back to this record) and its
// initialiser, empty when it has none.
struct vardecl_t {
    symbolref_t symbol;
    expression_t initialiser;
};

// A user function. The record owns its body; it is move-only so that a body
// is never deleted twice. Destruction releases the body, then the locals, the
// two sets and the symbol.
struct funcdecl_t {
    funcdecl_t();
    funcdecl_t(funcdecl_t&&) noexcept;
    funcdecl_t& operator=(funcdecl_t&&) noexcept;
    ~funcdecl_t();

    symbolref_t symbol;                 // of base FUNCTION; data points back here
    std::set<symbolref_t> changes;      // what the body may assign (set by the type checker)
    std::set<symbolref_t> depends;      // what the body reads (set by the type checker)
    std::list<vardecl_t> locals;
    std::unique_ptr<BlockStatement> body;  // null until the builder sets it
};

// A progress measure; the guard may be empty.
struct progressmeasure_t {
    expression_t guard;
    expression_t measure;
};

// A block of declarations: the global ones, a template's local ones, or
// those of a statement block. Lists keep element addresses stable, because
// symbols point to their records.
struct declarations_t {
    scope_t frame;  // empty until the owner sets it
    std::list<vardecl_t> variables;
    std::list<funcdecl_t> functions;
    std::list<progressmeasure_t> progress;
};

}  // namespace VORN
