#pragma once

#include <memory>
#include <vector>

#include "lang/Declarations.h"
#include "lang/Expression.h"

namespace VORN {

class StatementVisitor;

// A statement of a function body. A statement owns the statements it holds;
// any of them may be null (a body never assigned, an entry left by a syntax
// error), and every operation here skips a null one.
class Statement {
public:
    virtual ~Statement() = default;
    // Calls the visit operation of the statement's own class and returns its result.
    virtual int accept(StatementVisitor& visitor) = 0;
    // Whether executing the statement always ends in a return.
    virtual bool alwaysReturns() const = 0;
};

class EmptyStatement : public Statement {
public:
    int accept(StatementVisitor& visitor) override;
    bool alwaysReturns() const override { return false; }
};

class ExprStatement : public Statement {
public:
    explicit ExprStatement(const expression_t& expression) : expression(expression) {}
    int accept(StatementVisitor& visitor) override;
    bool alwaysReturns() const override { return false; }

    expression_t expression;
};

class ForStatement : public Statement {
public:
    ForStatement(const expression_t& initialisation, const expression_t& condition, const expression_t& step,
                 std::unique_ptr<Statement> body)
        : initialisation(initialisation), condition(condition), step(step), body(std::move(body)) {}
    int accept(StatementVisitor& visitor) override;
    bool alwaysReturns() const override { return false; }

    expression_t initialisation;
    expression_t condition;
    expression_t step;
    std::unique_ptr<Statement> body;
};

// A loop over every value of its variable's type. The builder pushes it when
// the loop begins and gives it its body when the loop ends.
class IterationStatement : public Statement {
public:
    IterationStatement(const symbolref_t& symbol, const scope_t& frame, std::unique_ptr<Statement> body)
        : frame(frame), symbol(symbol), body(std::move(body)) {}
    int accept(StatementVisitor& visitor) override;
    bool alwaysReturns() const override { return false; }

    scope_t frame;       // declares the loop variable
    symbolref_t symbol;  // the loop variable
    std::unique_ptr<Statement> body;
};

class WhileStatement : public Statement {
public:
    WhileStatement(const expression_t& condition, std::unique_ptr<Statement> body)
        : condition(condition), body(std::move(body)) {}
    int accept(StatementVisitor& visitor) override;
    bool alwaysReturns() const override { return false; }

    expression_t condition;
    std::unique_ptr<Statement> body;
};

class DoWhileStatement : public Statement {
public:
    DoWhileStatement(std::unique_ptr<Statement> body, const expression_t& condition)
        : body(std::move(body)), condition(condition) {}
    int accept(StatementVisitor& visitor) override;
    // The body runs at least once.
    bool alwaysReturns() const override { return body && body->alwaysReturns(); }

    std::unique_ptr<Statement> body;
    expression_t condition;
};

// A block: its statements in source order, and the scope of the names it
// declares. It is also a declarations_t, whose own frame stays empty: the
// block's names are in the block's `frame` below, which hides that one.
class BlockStatement : public Statement, public declarations_t {
public:
    using iterator = std::vector<std::unique_ptr<Statement>>::const_iterator;

    explicit BlockStatement(const scope_t& frame) : frame(frame) {}
    // Deletes the statements from the last to the first.
    ~BlockStatement() override;

    int accept(StatementVisitor& visitor) override;
    // True when the block is not empty and its last statement always returns.
    bool alwaysReturns() const override;

    // Appends a statement, which the block then owns; null is accepted.
    void push(std::unique_ptr<Statement> statement);
    // Removes the last statement and hands it to the caller; null when the
    // block is empty.
    std::unique_ptr<Statement> pop();
    // The last statement, which stays in the block; null when it is empty.
    Statement* back() const;

    iterator begin() const { return statements_.begin(); }
    iterator end() const { return statements_.end(); }
    bool empty() const { return statements_.empty(); }

    scope_t frame;

private:
    std::vector<std::unique_ptr<Statement>> statements_;
};

class SwitchStatement : public BlockStatement {
public:
    SwitchStatement(const scope_t& frame, const expression_t& condition)
        : BlockStatement(frame), condition(condition) {}
    int accept(StatementVisitor& visitor) override;
    bool alwaysReturns() const override { return false; }

    expression_t condition;
};

class CaseStatement : public BlockStatement {
public:
    CaseStatement(const scope_t& frame, const expression_t& condition) : BlockStatement(frame), condition(condition) {}
    int accept(StatementVisitor& visitor) override;
    bool alwaysReturns() const override { return false; }

    expression_t condition;
};

class DefaultStatement : public BlockStatement {
public:
    explicit DefaultStatement(const scope_t& frame) : BlockStatement(frame) {}
    int accept(StatementVisitor& visitor) override;
    bool alwaysReturns() const override { return false; }
};

class IfStatement : public Statement {
public:
    IfStatement(const expression_t& condition, std::unique_ptr<Statement> thenStatement,
                std::unique_ptr<Statement> elseStatement)
        : condition(condition), thenStatement(std::move(thenStatement)), elseStatement(std::move(elseStatement)) {}
    int accept(StatementVisitor& visitor) override;
    // Only with an else-statement, and when both branches always return: an
    // `if` without else may fall through.
    bool alwaysReturns() const override;

    expression_t condition;
    std::unique_ptr<Statement> thenStatement;
    std::unique_ptr<Statement> elseStatement;  // null when there is none
};

class BreakStatement : public Statement {
public:
    int accept(StatementVisitor& visitor) override;
    bool alwaysReturns() const override { return false; }
};

class ContinueStatement : public Statement {
public:
    int accept(StatementVisitor& visitor) override;
    bool alwaysReturns() const override { return false; }
};

class ReturnStatement : public Statement {
public:
    ReturnStatement() = default;  // `return;`
    explicit ReturnStatement(const expression_t& value) : value(value) {}
    int accept(StatementVisitor& visitor) override;
    bool alwaysReturns() const override { return true; }

    expression_t value;  // empty for `return;`
};

}  // namespace VORN
