/*
 * Connects statement trees to their visitors, manages the statements a block owns, and works out
 * whether blocks and `if` statements are sure to return. The return check descends through last
 * statements and branches by virtual calls, so each class answers for itself.
 */
#include "lang/Statement.h"

#include "lang/StatementVisitor.h"

namespace VORN {

// Inside each accept, *this has the concrete class, which lets a caller holding only a Statement
// pointer reach the matching visit operation.
int EmptyStatement::accept(StatementVisitor& visitor) { return visitor.visitEmptyStatement(*this); }
int ExprStatement::accept(StatementVisitor& visitor) { return visitor.visitExprStatement(*this); }
int ForStatement::accept(StatementVisitor& visitor) { return visitor.visitForStatement(*this); }
int IterationStatement::accept(StatementVisitor& visitor) { return visitor.visitIterationStatement(*this); }
int WhileStatement::accept(StatementVisitor& visitor) { return visitor.visitWhileStatement(*this); }
int DoWhileStatement::accept(StatementVisitor& visitor) { return visitor.visitDoWhileStatement(*this); }
int BlockStatement::accept(StatementVisitor& visitor) { return visitor.visitBlockStatement(*this); }
int SwitchStatement::accept(StatementVisitor& visitor) { return visitor.visitSwitchStatement(*this); }
int CaseStatement::accept(StatementVisitor& visitor) { return visitor.visitCaseStatement(*this); }
int DefaultStatement::accept(StatementVisitor& visitor) { return visitor.visitDefaultStatement(*this); }
int IfStatement::accept(StatementVisitor& visitor) { return visitor.visitIfStatement(*this); }
int BreakStatement::accept(StatementVisitor& visitor) { return visitor.visitBreakStatement(*this); }
int ContinueStatement::accept(StatementVisitor& visitor) { return visitor.visitContinueStatement(*this); }
int ReturnStatement::accept(StatementVisitor& visitor) { return visitor.visitReturnStatement(*this); }

// Popping one by one fixes the order of deletion, which the vector's own destructor does not
// promise.
BlockStatement::~BlockStatement() {
    while (!statements_.empty()) statements_.pop_back();
}

// Only the last entry counts: a block holding `return;` and then an empty statement gives false,
// and so does one whose last entry is null.
bool BlockStatement::alwaysReturns() const {
    const Statement* last = back();
    return last != nullptr && last->alwaysReturns();
}

void BlockStatement::push(std::unique_ptr<Statement> statement) { statements_.push_back(std::move(statement)); }

std::unique_ptr<Statement> BlockStatement::pop() {
    if (statements_.empty()) return nullptr;
    // The pointer is moved out first, so pop_back destroys only an emptied slot and the statement
    // survives. A null result can also mean that the last entry itself was null.
    std::unique_ptr<Statement> last = std::move(statements_.back());
    statements_.pop_back();
    return last;
}

Statement* BlockStatement::back() const { return statements_.empty() ? nullptr : statements_.back().get(); }

// Both pointers are tested before either is followed, so a missing branch gives false.
bool IfStatement::alwaysReturns() const {
    return thenStatement && elseStatement && thenStatement->alwaysReturns() && elseStatement->alwaysReturns();
}

}  // namespace VORN
