/*
 * Walks statement trees through double dispatch: a visit operation calls accept on the
 * sub-statements, which leads back to the visitor's own overrides. The first group of operations
 * supplies the plain walk and passes results upward. The second adds a visitExpr call for the
 * expressions met on the way and falls back on the first group where it overrides nothing, as for
 * iteration and default statements.
 */
#include "lang/StatementVisitor.h"

namespace VORN {

// ---- AbstractStatementVisitor ------------------------------------------------

int AbstractStatementVisitor::visitDefault() { return 0; }

// visitDefault is virtual, so a derived visitor that overrides it also changes the answer for a
// missing loop body or a missing then-statement.
int AbstractStatementVisitor::visitOrDefault(Statement* statement) {
    return statement ? statement->accept(*this) : visitDefault();
}

int AbstractStatementVisitor::visitEmptyStatement(EmptyStatement&) { return visitDefault(); }
int AbstractStatementVisitor::visitExprStatement(ExprStatement&) { return visitDefault(); }
int AbstractStatementVisitor::visitBreakStatement(BreakStatement&) { return visitDefault(); }
int AbstractStatementVisitor::visitContinueStatement(ContinueStatement&) { return visitDefault(); }
int AbstractStatementVisitor::visitReturnStatement(ReturnStatement&) { return visitDefault(); }

int AbstractStatementVisitor::visitForStatement(ForStatement& statement) {
    return visitOrDefault(statement.body.get());
}

int AbstractStatementVisitor::visitIterationStatement(IterationStatement& statement) {
    return visitOrDefault(statement.body.get());
}

int AbstractStatementVisitor::visitWhileStatement(WhileStatement& statement) {
    return visitOrDefault(statement.body.get());
}

int AbstractStatementVisitor::visitDoWhileStatement(DoWhileStatement& statement) {
    return visitOrDefault(statement.body.get());
}

// Each visited entry overwrites the result: entries answering 3, null and 5 give 5, while 3 and
// then null give 3. A block with only null entries gives 0, not visitDefault().
int AbstractStatementVisitor::visitBlockStatement(BlockStatement& statement) {
    int result = 0;
    // The loop holds iterators into the block's vector, so a visit must not push to or pop from
    // this same block.
    for (const std::unique_ptr<Statement>& entry : statement) {
        if (entry) result = entry->accept(*this);
    }
    return result;
}

int AbstractStatementVisitor::visitSwitchStatement(SwitchStatement& statement) {
    // A switch is itself a BlockStatement, so its entries are walked directly, without a second
    // accept on the switch.
    return visitBlockStatement(statement);
}

int AbstractStatementVisitor::visitCaseStatement(CaseStatement& statement) { return visitBlockStatement(statement); }

int AbstractStatementVisitor::visitDefaultStatement(DefaultStatement& statement) {
    return visitBlockStatement(statement);
}

int AbstractStatementVisitor::visitIfStatement(IfStatement& statement) {
    if (!statement.elseStatement) return visitOrDefault(statement.thenStatement.get());
    // This result is dropped, so a visitor that needs the outcome of both branches must override
    // this operation or keep state of its own.
    if (statement.thenStatement) statement.thenStatement->accept(*this);
    return statement.elseStatement->accept(*this);
}

// ---- ExpressionVisitor ---------------------------------------------------------

int ExpressionVisitor::visitExprStatement(ExprStatement& statement) {
    visitExpr(statement.expression);
    return 0;
}

// The step is handed over before the body, following the source text and not the order of
// execution.
int ExpressionVisitor::visitForStatement(ForStatement& statement) {
    visitExpr(statement.initialisation);
    visitExpr(statement.condition);
    visitExpr(statement.step);
    return visitOrDefault(statement.body.get());
}

int ExpressionVisitor::visitWhileStatement(WhileStatement& statement) {
    visitExpr(statement.condition);
    return visitOrDefault(statement.body.get());
}

// The condition goes first here, although the loop runs its body before testing it; a visitExpr
// that depends on order must allow for this.
int ExpressionVisitor::visitDoWhileStatement(DoWhileStatement& statement) {
    visitExpr(statement.condition);
    return visitOrDefault(statement.body.get());
}

// Results of the entries are ignored, since findings are gathered through visitExpr. Switch, case
// and default statements also end up here, so they answer 0 too.
int ExpressionVisitor::visitBlockStatement(BlockStatement& statement) {
    for (const std::unique_ptr<Statement>& entry : statement) {
        if (entry) entry->accept(*this);
    }
    return 0;
}

int ExpressionVisitor::visitSwitchStatement(SwitchStatement& statement) {
    visitExpr(statement.condition);
    return visitBlockStatement(statement);
}

int ExpressionVisitor::visitCaseStatement(CaseStatement& statement) {
    // The case's own expression is visited before the statements under it.
    visitExpr(statement.condition);
    return visitBlockStatement(statement);
}

// Unlike the inherited version, this one drops the results of both branches, and a missing
// then-statement does not lead to visitDefault().
int ExpressionVisitor::visitIfStatement(IfStatement& statement) {
    visitExpr(statement.condition);
    if (statement.thenStatement) statement.thenStatement->accept(*this);
    if (statement.elseStatement) statement.elseStatement->accept(*this);
    return 0;
}

int ExpressionVisitor::visitReturnStatement(ReturnStatement& statement) {
    // The value is passed on even for a plain `return;`, so visitExpr must cope with an empty
    // expression.
    visitExpr(statement.value);
    return 0;
}

}  // namespace VORN
