#pragma once

#include <set>

#include "lang/Statement.h"

namespace VORN {

// One visit operation per statement class, each returning an int that the
// statement's accept passes back.
class StatementVisitor {
public:
    virtual ~StatementVisitor() = default;
    virtual int visitEmptyStatement(EmptyStatement& statement) = 0;
    virtual int visitExprStatement(ExprStatement& statement) = 0;
    virtual int visitForStatement(ForStatement& statement) = 0;
    virtual int visitIterationStatement(IterationStatement& statement) = 0;
    virtual int visitWhileStatement(WhileStatement& statement) = 0;
    virtual int visitDoWhileStatement(DoWhileStatement& statement) = 0;
    virtual int visitBlockStatement(BlockStatement& statement) = 0;
    virtual int visitSwitchStatement(SwitchStatement& statement) = 0;
    virtual int visitCaseStatement(CaseStatement& statement) = 0;
    virtual int visitDefaultStatement(DefaultStatement& statement) = 0;
    virtual int visitIfStatement(IfStatement& statement) = 0;
    virtual int visitBreakStatement(BreakStatement& statement) = 0;
    virtual int visitContinueStatement(ContinueStatement& statement) = 0;
    virtual int visitReturnStatement(ReturnStatement& statement) = 0;
};

// Default visits that walk the sub-statements of compound statements:
// - simple statements return visitDefault();
// - loops return their body's result (visitDefault() when the body is null);
// - a block visits its statements in order and returns the last result, 0
//   when it is empty; null entries are skipped;
// - switch, case and default return visitBlockStatement (a virtual call, so
//   an overriding block visit runs);
// - an `if` visits the then-statement and returns the else-statement's
//   result when there is one, otherwise the then-statement's result.
class AbstractStatementVisitor : public StatementVisitor {
public:
    int visitEmptyStatement(EmptyStatement& statement) override;
    int visitExprStatement(ExprStatement& statement) override;
    int visitForStatement(ForStatement& statement) override;
    int visitIterationStatement(IterationStatement& statement) override;
    int visitWhileStatement(WhileStatement& statement) override;
    int visitDoWhileStatement(DoWhileStatement& statement) override;
    int visitBlockStatement(BlockStatement& statement) override;
    int visitSwitchStatement(SwitchStatement& statement) override;
    int visitCaseStatement(CaseStatement& statement) override;
    int visitDefaultStatement(DefaultStatement& statement) override;
    int visitIfStatement(IfStatement& statement) override;
    int visitBreakStatement(BreakStatement& statement) override;
    int visitContinueStatement(ContinueStatement& statement) override;
    int visitReturnStatement(ReturnStatement& statement) override;

    // The result of a statement without sub-statements; 0 by default.
    virtual int visitDefault();

protected:
    // The statement's result, or visitDefault() for a missing statement.
    int visitOrDefault(Statement* statement);
};

// Hands every expression of a statement tree to visitExpr, in source order
// except that a do-while's condition comes before its body. A `return;`
// passes the empty expression. The loop variable and frame of an iteration
// statement are not visited. Blocks, `if`, expression and return statements
// answer 0.
class ExpressionVisitor : public AbstractStatementVisitor {
public:
    int visitExprStatement(ExprStatement& statement) override;
    int visitForStatement(ForStatement& statement) override;
    int visitWhileStatement(WhileStatement& statement) override;
    int visitDoWhileStatement(DoWhileStatement& statement) override;
    int visitBlockStatement(BlockStatement& statement) override;
    int visitSwitchStatement(SwitchStatement& statement) override;
    int visitCaseStatement(CaseStatement& statement) override;
    int visitIfStatement(IfStatement& statement) override;
    int visitReturnStatement(ReturnStatement& statement) override;

    virtual void visitExpr(expression_t expression) = 0;
};

// Adds to the caller's set every symbol that an expression of the visited
// tree may assign, including through calls (expression_t::collectChanges).
class CollectChangesVisitor : public ExpressionVisitor {
public:
    explicit CollectChangesVisitor(std::set<symbolref_t>& changes) : changes_(changes) {}
    void visitExpr(expression_t expression) override { expression.collectChanges(changes_); }

private:
    std::set<symbolref_t>& changes_;
};

// Adds to the caller's set every symbol that an expression of the visited
// tree reads, including through calls (expression_t::collectDependencies).
class CollectDependenciesVisitor : public ExpressionVisitor {
public:
    explicit CollectDependenciesVisitor(std::set<symbolref_t>& dependencies) : dependencies_(dependencies) {}
    void visitExpr(expression_t expression) override { expression.collectDependencies(dependencies_); }

private:
    std::set<symbolref_t>& dependencies_;
};

}  // namespace VORN
