#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "lang/Statement.h"

namespace VORN {

// A statement of a function body whose Begin callback has come and whose End
// has not: the body itself, a nested block, a switch, case or default block
// (all of which collect statements), or an iteration waiting for its body.
struct OpenStatement {
    enum class Kind { Body, Block, Switch, Case, Default, Iteration };

    Kind kind;
    // The number of scopes open before the Begin; its End returns to it.
    size_t scopeDepth;
    // The block that collects statements; for an iteration, the block that
    // holds the iteration statement.
    BlockStatement* block = nullptr;
    // A nested, switch, case or default block, owned here until it is
    // closed; null for the body, which its function record owns.
    std::unique_ptr<BlockStatement> owned;
    // An iteration's own statement; null when its Begin failed before
    // making it.
    IterationStatement* iteration = nullptr;
};

// The open statements of the one function being built, outermost first.
//
// After a syntax error the grammar may drop a Begin without its End: the
// entries above the one an End belongs to are then left over, and the End
// discards them with everything they collected. Nothing here ever takes
// from an empty block or an empty stack.
class OpenStatements {
public:
    static constexpr size_t kNone = static_cast<size_t>(-1);

    bool empty() const { return open_.empty(); }
    size_t size() const { return open_.size(); }
    OpenStatement& operator[](size_t index) { return open_[index]; }

    void push(OpenStatement statement) { open_.push_back(std::move(statement)); }

    // The innermost block that collects statements; null when none is open.
    BlockStatement* innermostBlock() const;
    // Appends to the innermost block; without one the statement is dropped.
    void append(std::unique_ptr<Statement> statement);
    // Removes the last statement of the innermost block and hands it over;
    // null when there is none.
    std::unique_ptr<Statement> takeLast();

    // The index of the innermost entry of the kind, kNone when there is none.
    size_t findInnermost(OpenStatement::Kind kind) const;
    // Removes the entries above `index` (deleting the blocks they own with
    // their statements) and then the entry at `index`, which is handed over.
    OpenStatement take(size_t index);
    // Removes every entry, deleting the blocks they own.
    void clear();

private:
    std::vector<OpenStatement> open_;
};

}  // namespace VORN
