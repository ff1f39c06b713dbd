/*
 * Tests what statement trees answer about themselves: whether they always return, what a visitor
 * meets in them and in which order, and how a block owns its children. Trees come from the shared
 * builders and are then queried directly or walked through accept with a small recording or
 * counting visitor. Null sub-statements appear throughout, because a tree built from faulty text
 * can contain them. The tests fix the traversal order and the returned results, so a change to
 * either shows up here.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lang/StatementVisitor.h"
#include "tests/lang/ExpressionFixture.h"
#include "tests/lang/StatementFixture.h"

namespace lang_test {
namespace {

using namespace VORN;

class Statements : public ExpressionFixture {
protected:
    expression_t assign(const std::string& name, int32_t value) {
        return binary(kind_t::ASSIGN, id(name), num(value));
    }
    StatementPtr assignStatement(const std::string& name, int32_t value) {
        return exprStatement(assign(name, value));
    }
    StatementPtr returning(int32_t value) { return returnStatement(num(value)); }
    // Both branches return, which makes this the strongest case for a switch that might count as
    // always returning.
    std::unique_ptr<SwitchStatement> switchWithReturningCases() {
        auto caseBlock = fill(std::make_unique<CaseStatement>(scope_t::create(), id("cv")), returning(1));
        auto defaultBlock = fill(std::make_unique<DefaultStatement>(scope_t::create()), returning(2));
        return fill(std::make_unique<SwitchStatement>(scope_t::create(), id("sw")), StatementPtr(std::move(caseBlock)),
                    StatementPtr(std::move(defaultBlock)));
    }
    // The loop variable lives in a frame of its own below the fixture's scope, and the statement
    // is given both.
    StatementPtr iteration(StatementPtr body) {
        scope_t frame = scope_t::createChild(scope);
        symbolref_t variable = frame.addSymbol("i", range(0, 3), nullptr);
        return std::make_unique<IterationStatement>(variable, frame, std::move(body));
    }
};

// The system builder asks this at the end of every function body, also in
// texts with syntax errors, so missing sub-statements must answer false.
TEST_F(Statements, AlwaysReturns) {
    expression_t c = id("c"), d = id("d");
    struct Row {
        StatementPtr statement;
        bool returns;
    };
    std::vector<Row> rows;
    // A block is judged by its last statement, an if needs both branches to return, and a do-while
    // needs only its body, which runs at least once.
    rows.push_back({returnStatement(), true});
    rows.push_back({block(assignStatement("x", 1), returning(1)), true});
    rows.push_back({std::make_unique<DoWhileStatement>(returning(1), c), true});
    rows.push_back({ifStatement(c, returning(1), returning(2)), true});
    rows.push_back({ifStatement(c, block(returning(1)), block(ifStatement(d, returning(2), returning(3)))), true});

    rows.push_back({block(), false});
    // The return comes first here, but the assignment is last and decides the answer.
    rows.push_back({block(returning(1), assignStatement("x", 1)), false});
    // The body of these loops may run zero times, so a return inside it proves nothing.
    rows.push_back({std::make_unique<WhileStatement>(c, returning(1)), false});
    rows.push_back({std::make_unique<ForStatement>(assign("i", 0), c, assign("i", 1), returning(1)), false});
    rows.push_back({iteration(returning(1)), false});
    rows.push_back({std::make_unique<DoWhileStatement>(assignStatement("x", 1), c), false});
    // A switch answers false even when its case and its default both return.
    rows.push_back({switchWithReturningCases(), false});
    rows.push_back({ifStatement(c, returning(1), assignStatement("x", 1)), false});
    rows.push_back({ifStatement(c, returning(1)), false});
    rows.push_back({block(assignStatement("x", 1), ifStatement(c, returning(1))), false});
    rows.push_back({std::make_unique<EmptyStatement>(), false});
    rows.push_back({std::make_unique<BreakStatement>(), false});

    // A null in last place hides the return before it, so the block answers false instead of
    // looking further back.
    rows.push_back({block(returning(1), nullptr), false});
    rows.push_back({std::make_unique<DoWhileStatement>(nullptr, c), false});
    rows.push_back({iteration(nullptr), false});
    rows.push_back({ifStatement(c, nullptr, returning(2)), false});
    rows.push_back({ifStatement(c, returning(1), nullptr), false});

    for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].statement->alwaysReturns(), rows[i].returns) << "row " << i;
}

TEST_F(Statements, BlockPushPopAndBack) {
    auto body = block();
    EXPECT_EQ(body->back(), nullptr);
    EXPECT_EQ(body->pop(), nullptr);
    StatementPtr first = returning(1);
    // The address is taken before ownership moves into the block, so that back can later be
    // checked for identity.
    Statement* firstAddress = first.get();
    body->push(std::move(first));
    body->push(assignStatement("x", 1));
    StatementPtr last = body->pop();
    EXPECT_NE(last, nullptr);
    EXPECT_EQ(body->back(), firstAddress);
    // Popping the assignment makes the return the last statement again, which changes the answer
    // from false to true.
    EXPECT_TRUE(body->alwaysReturns());
    EXPECT_EQ(std::distance(body->begin(), body->end()), 1);
    // The block's own frame holds its names; its declarations part keeps an
    // empty one.
    EXPECT_FALSE(body->frame.empty());
    // The cast reaches the frame member of declarations_t, which body->frame does not name.
    EXPECT_TRUE(static_cast<declarations_t&>(*body).frame.empty());
}

// Keeps the text of each expression in the order of arrival, so one list comparison checks both
// completeness and order.
class RecordingExpressionVisitor : public ExpressionVisitor {
public:
    void visitExpr(expression_t expression) override { texts.push_back(expression.toString()); }
    std::vector<std::string> texts;
};

TEST_F(Statements, ExpressionVisitorHandsOverEveryExpressionInOrder) {
    auto body = block(std::make_unique<ForStatement>(assign("i", 0), binary(kind_t::LT, id("i"), id("n")),
                                                     unary(kind_t::POSTINCREMENT, id("i")), assignStatement("x", 1)),
                      std::make_unique<WhileStatement>(id("w"), assignStatement("y", 1)),
                      std::make_unique<DoWhileStatement>(assignStatement("z", 1), id("d")),
                      ifStatement(id("k"), assignStatement("p", 1), assignStatement("q", 1)),
                      fill(std::make_unique<SwitchStatement>(scope_t::create(), id("sw")),
                           StatementPtr(fill(std::make_unique<CaseStatement>(scope_t::create(), id("cv")),
                                             assignStatement("r", 1))),
                           StatementPtr(fill(std::make_unique<DefaultStatement>(scope_t::create()),
                                             assignStatement("t", 1)))),
                      returnStatement());
    RecordingExpressionVisitor visitor;
    EXPECT_EQ(body->accept(visitor), 0);
    // Expressions arrive in a fixed order that is not always that of execution. A for hands over
    // its start, condition and step before its body, and a do-while hands over its condition "d"
    // before its body "z = 1". The final empty text comes from the return without a value.
    EXPECT_EQ(visitor.texts, (std::vector<std::string>{"i = 0", "i < n", "i++", "x = 1", "w", "y = 1", "d", "z = 1",
                                                       "k", "p = 1", "q = 1", "sw", "cv", "r = 1", "t = 1", ""}));
}

// Returns the running count as its result, so the value that accept gives back tells which call
// was the last one.
class CountingVisitor : public AbstractStatementVisitor {
public:
    int visitDefault() override { return ++calls; }
    int calls = 0;
};

TEST_F(Statements, AbstractVisitorReturnsTheLastResult) {
    CountingVisitor counting;
    auto three = block(assignStatement("a", 1), assignStatement("b", 1), assignStatement("c", 1));
    // The block passes on the result of its last statement, not a sum: the calls return 1, 2 and
    // 3, and 3 comes out.
    EXPECT_EQ(three->accept(counting), 3);

    CountingVisitor onEmpty;
    // With no statement to visit the result is 0, and visitDefault is not called for the block
    // itself.
    EXPECT_EQ(block()->accept(onEmpty), 0);
    EXPECT_EQ(onEmpty.calls, 0);

    CountingVisitor onIf;
    // The then branch gives 1 and the two returns in the else block give 2 and 3. Neither the if
    // nor the inner block adds a call of its own.
    EXPECT_EQ(ifStatement(id("k"), assignStatement("p", 1), block(returning(1), returning(2)))->accept(onIf), 3);

    CountingVisitor onSwitch;
    EXPECT_EQ(switchWithReturningCases()->accept(onSwitch), 2);
}

// Sub-statements left out by a syntax error: both traversals skip them, and
// a missing body gives visitDefault's result.
TEST_F(Statements, VisitorsSkipMissingSubStatements) {
    // Builds a new tree on each call, so both visitors below see the same shape.
    auto withHoles = [this] {
        return block(nullptr, std::make_unique<WhileStatement>(id("w"), nullptr), iteration(nullptr),
                     std::make_unique<DoWhileStatement>(nullptr, id("d")),
                     std::make_unique<ForStatement>(assign("i", 0), id("c"), assign("i", 1), nullptr),
                     ifStatement(id("k"), nullptr, assignStatement("q", 1)), ifStatement(id("k"), nullptr), nullptr);
    };
    CountingVisitor counting;
    // The trailing null must not reset the result: the 6 is carried over from the last statement
    // that is present.
    EXPECT_EQ(withHoles()->accept(counting), 6);
    RecordingExpressionVisitor recording;
    EXPECT_EQ(withHoles()->accept(recording), 0);
    // A hole adds no entry, not even an empty text. The conditions around it are still handed
    // over, as both "k" entries show.
    EXPECT_EQ(recording.texts,
              (std::vector<std::string>{"w", "d", "i = 0", "c", "i = 1", "k", "q = 1", "k"}));
}

// Writes its number to the log when destroyed. It holds the log by reference, so the log has to
// outlive the statement.
class LoggedStatement : public EmptyStatement {
public:
    LoggedStatement(std::vector<int>& log, int name) : log_(log), name_(name) {}
    ~LoggedStatement() override { log_.push_back(name_); }

private:
    std::vector<int>& log_;
    int name_;
};

TEST_F(Statements, BlockDeletesItsStatementsFromLastToFirst) {
    std::vector<int> log;
    // The block is a temporary and dies at the end of this statement, so the log is complete
    // before it is compared. The null entry is passed over without trace.
    block(std::make_unique<LoggedStatement>(log, 1), nullptr, std::make_unique<LoggedStatement>(log, 2),
          std::make_unique<LoggedStatement>(log, 3));
    EXPECT_EQ(log, (std::vector<int>{3, 2, 1}));
}

}  // namespace
}  // namespace lang_test
