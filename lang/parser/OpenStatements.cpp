/*
 * Keeps the stack of open statements, the innermost at the back of the vector. Searches run from
 * the back, and statements are added to or taken from the nearest entry that is not an iteration.
 */
#include "lang/parser/OpenStatements.h"

namespace VORN {

BlockStatement* OpenStatements::innermostBlock() const {
    for (size_t i = open_.size(); i > 0; --i) {
        const OpenStatement& entry = open_[i - 1];
        if (entry.kind != OpenStatement::Kind::Iteration) return entry.block;
    }
    return nullptr;
}

void OpenStatements::append(std::unique_ptr<Statement> statement) {
    if (BlockStatement* block = innermostBlock()) block->push(std::move(statement));
}

std::unique_ptr<Statement> OpenStatements::takeLast() {
    BlockStatement* block = innermostBlock();
    return block ? block->pop() : nullptr;
}

size_t OpenStatements::findInnermost(OpenStatement::Kind kind) const {
    for (size_t i = open_.size(); i > 0; --i) {
        if (open_[i - 1].kind == kind) return i - 1;
    }
    return kNone;
}

// The index must name an existing entry, so a kNone from findInnermost has to be ruled out first:
// kNone + 1 wraps to 0 and the loop would empty the stack.
OpenStatement OpenStatements::take(size_t index) {
    // Innermost first: an entry above may point into a block below it, never
    // the other way round.
    while (open_.size() > index + 1) open_.pop_back();
    OpenStatement taken = std::move(open_.back());
    open_.pop_back();
    return taken;
}

void OpenStatements::clear() {
    while (!open_.empty()) open_.pop_back();
}

}  // namespace VORN
