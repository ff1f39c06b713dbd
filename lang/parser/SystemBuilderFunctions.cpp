/*
 * Turns the parser's callbacks for functions, blocks and statements into the statement tree of the
 * function being declared. Expressions wait on fragments_ and types on typeFragments_, while
 * statements_ tracks what is still open and function_ says whether a function is being built. An
 * opening callback records the scope depth before it pushes a scope, and the closing one restores
 * that depth. Loops and conditionals have no opening work: their parts are collected from the
 * stacks once the whole construct has been read. Expressions are popped even where no function is
 * open, so the stacks stay level after a misplaced statement.
 */
#include <memory>

#include "base/Bug.h"
#include "lang/Expression.h"
#include "lang/Statement.h"
#include "lang/TypeException.h"
#include "lang/parser/SystemBuilder.h"

namespace VORN {

using Kind = OpenStatement::Kind;

namespace {

// Every prefix bit a type can carry.
constexpr int32_t kAnyPrefix = prefix_t::URGENT | prefix_t::COMMITTED | prefix_t::CONSTANT | prefix_t::BROADCAST |
                               prefix_t::REFERENCE | prefix_t::META | prefix_t::WINNING | prefix_t::LOSING;

// The prefix test comes on top of the base test: a type whose base is in the list is still refused
// when it carries a prefix.
bool isReturnable(const typedesc_t& type) {
    const typedesc_t base = type.getBase();
    return !type.hasPrefix(kAnyPrefix) && (base == typedesc_t::VOID || base == typedesc_t::INT ||
                                           base == typedesc_t::BOOL || base == typedesc_t::SCALAR ||
                                           base == typedesc_t::RECORD);
}

}  // namespace

// ---- functions --------------------------------------------------------------

void SystemBuilder::declFuncBegin(const char* name) {
    // Anything still open is closed first, because the declarations the function goes into and the
    // scope depth recorded below both depend on the current state.
    closeFunction();
    closeEdge();
    restoreFrameDepth();
    const typedesc_t returns = typeFragments_[0].type;
    typeFragments_.pop();

    // The set is reset after the report; otherwise the next procBegin would hand it to its
    // template.
    if (templateSet_.getSize() != 0) {
        reportError("Functions must not have template set declarations");
        templateSet_ = scope_t::create();
    }
    // This error and the duplicate below are recorded without stopping, so the body that follows
    // still has a function to go into.
    if (!isReturnable(returns)) reportError("Invalid return type");

    funcdecl_t* function = nullptr;
    // The signature is built from parameters_ here, before they are replaced below. The function
    // pointer is used even when the definition is a duplicate, so newFunction has to set it in
    // both cases.
    const bool fresh = system_->newFunction(getCurrentDeclarations(), typedesc_t::createFunction(parameters_, returns),
                                            name, function);
    if (!fresh) reportError("Duplicate definition");

    // Taken before the push, so that restoring this depth also removes the function's own scope.
    const size_t depth = scopeDepth();
    scope_t scope = scope_t::createChild(scopes_.back());
    scope.add(parameters_);
    parameters_ = scope_t::create();
    pushScope(scope);
    // The declaration owns its body. The open entry holds just a plain pointer to it, which is why
    // its owning member is null.
    function->body = std::make_unique<BlockStatement>(scope);
    function_ = OpenFunction{function, depth};
    statements_.push(OpenStatement{Kind::Body, depth, function->body.get(), nullptr, nullptr});
}

void SystemBuilder::declFuncEnd() {
    if (!function_) return;
    funcdecl_t* function = function_->function;
    // Blocks that a syntax error left open go with their statements.
    statements_.clear();
    // returnType reads function_, so it is called before closeFunction, and the declaration
    // pointer is copied above for the same reason.
    const typedesc_t returns = returnType();
    closeFunction();
    if (returns.getBase() != typedesc_t::VOID && !function->body->alwaysReturns()) {
        reportError("Return statement expected");
    }
}

// Needs an open function; the callers test function_ first.
typedesc_t SystemBuilder::returnType() const { return function_->function->symbol.getType().getReturnType(); }

void SystemBuilder::returnStatement(bool hasValue) {
    fragments_.require(hasValue ? 1 : 0);
    if (!function_) {
        // The value is dropped although no statement is built, or it would be taken as an operand
        // of a later construct.
        if (hasValue) fragments_.pop();
        reportError("Cannot return outside of function declaration");
        return;
    }
    const bool returnsVoid = returnType().getBase() == typedesc_t::VOID;
    if (hasValue && returnsVoid) reportError("'return' with a value, in function returning void");
    if (!hasValue && !returnsVoid) reportError("`return' with no value, in function returning non-void");
    statements_.append(hasValue ? std::make_unique<ReturnStatement>(popExpression())
                                : std::make_unique<ReturnStatement>());
}

// The base class runs first, then the callee is looked for on top of fragments_. The function's
// symbol exists before its body is parsed, so a function f that calls f is caught here by
// comparing symbols. Calls to other functions pass.
void SystemBuilder::exprCallBegin() {
    ExpressionBuilder::exprCallBegin();
    if (function_ && !fragments_.empty() && fragments_[0].getSymbol() == function_->function->symbol) {
        throw TypeException("recursion is not allowed");
    }
}

// ---- blocks ---------------------------------------------------------------------

std::optional<OpenStatement> SystemBuilder::closeOpenStatement(Kind kind) {
    // The search is by kind and not just at the top, since a syntax error may have left inner
    // statements open. The caller gets no value when nothing of that kind is open.
    const size_t index = statements_.findInnermost(kind);
    if (index == OpenStatements::kNone) return std::nullopt;
    OpenStatement closed = statements_.take(index);
    restoreScopeDepth(closed.scopeDepth);
    return closed;
}

// The statement leaves the open list before it is appended, so it lands in the block around it and
// not in itself. With no match nothing happens, which pairs with the opening callbacks that do
// nothing outside a function.
void SystemBuilder::closeBlockStatement(Kind kind) {
    std::optional<OpenStatement> closed = closeOpenStatement(kind);
    if (closed) statements_.append(std::move(closed->owned));
}

void SystemBuilder::blockOpen() {
    // Statements only ever belong to a function.
    if (!function_) return;
    const size_t depth = scopeDepth();
    scope_t scope = scope_t::createChild(scopes_.back());
    pushScope(scope);
    auto block = std::make_unique<BlockStatement>(scope);
    // The plain pointer is taken before ownership moves into the open entry.
    BlockStatement* open = block.get();
    statements_.push(OpenStatement{Kind::Block, depth, open, std::move(block), nullptr});
}

void SystemBuilder::blockClose() { closeBlockStatement(Kind::Block); }

// Pushes no scope, so the recorded depth is the current one. Outside a function the block is
// simply destroyed, but its caller has already popped the controlling expression.
void SystemBuilder::openBlockStatement(Kind kind, std::unique_ptr<BlockStatement> block) {
    if (!function_) return;
    BlockStatement* open = block.get();
    statements_.push(OpenStatement{kind, scopeDepth(), open, std::move(block), nullptr});
}

void SystemBuilder::switchStatement() {
    openBlockStatement(Kind::Switch, std::make_unique<SwitchStatement>(scopes_.back(), popExpression()));
}

void SystemBuilder::caseBegin() {
    openBlockStatement(Kind::Case, std::make_unique<CaseStatement>(scopes_.back(), popExpression()));
}

void SystemBuilder::defaultBegin() {
    openBlockStatement(Kind::Default, std::make_unique<DefaultStatement>(scopes_.back()));
}

void SystemBuilder::switchEnd() { closeBlockStatement(Kind::Switch); }
void SystemBuilder::caseEnd() { closeBlockStatement(Kind::Case); }
void SystemBuilder::defaultEnd() { closeBlockStatement(Kind::Default); }

// ---- simple statements, loops and conditionals ----------------------------------

void SystemBuilder::emptyStatement() { statements_.append(std::make_unique<EmptyStatement>()); }
void SystemBuilder::breakStatement() { statements_.append(std::make_unique<BreakStatement>()); }
void SystemBuilder::continueStatement() { statements_.append(std::make_unique<ContinueStatement>()); }

void SystemBuilder::exprStatement() { statements_.append(std::make_unique<ExprStatement>(popExpression())); }

void SystemBuilder::forBegin() {}
void SystemBuilder::whileBegin() {}
void SystemBuilder::doWhileBegin() {}
void SystemBuilder::ifBegin() {}
void SystemBuilder::ifElse() {}

void SystemBuilder::forEnd() {
    // The expressions are counted before the body is taken. Index 0 is the newest, so for (i = 0;
    // i < 3; i++) index 2 is i = 0, index 1 is i < 3 and index 0 is i++. They are popped after use
    // because they are read by position.
    fragments_.require(3);
    std::unique_ptr<Statement> body = statements_.takeLast();
    statements_.append(std::make_unique<ForStatement>(fragments_[2], fragments_[1], fragments_[0], std::move(body)));
    fragments_.pop(3);
}

void SystemBuilder::whileEnd() {
    fragments_.require(1);
    // The body was appended to the enclosing block as an ordinary statement; it is taken back out
    // to become part of the loop.
    std::unique_ptr<Statement> body = statements_.takeLast();
    statements_.append(std::make_unique<WhileStatement>(popExpression(), std::move(body)));
}

void SystemBuilder::doWhileEnd() {
    fragments_.require(1);
    std::unique_ptr<Statement> body = statements_.takeLast();
    statements_.append(std::make_unique<DoWhileStatement>(std::move(body), popExpression()));
}

void SystemBuilder::ifEnd(bool hasElse) {
    fragments_.require(1);
    // The else branch was appended last, so it comes off first: from a block ending in A, B, B is
    // the else branch and A the then branch. Swapping the two lines would swap the branches.
    std::unique_ptr<Statement> elseStatement = hasElse ? statements_.takeLast() : nullptr;
    std::unique_ptr<Statement> thenStatement = statements_.takeLast();
    statements_.append(
        std::make_unique<IfStatement>(popExpression(), std::move(thenStatement), std::move(elseStatement)));
}

// ---- iterations -------------------------------------------------------------------

void SystemBuilder::iterationBegin(const char* name) {
    if (!function_) {
        typeFragments_.pop();
        return;
    }
    // Open before anything can fail, so that the iterationEnd to come finds
    // this iteration and no other.
    const size_t depth = scopeDepth();
    scope_t scope = scope_t::createChild(scopes_.back());
    pushScope(scope);
    // The entry's position is remembered because the statement it refers to can be made only after
    // the variable is declared. Until then its iteration pointer is null, which iterationEnd
    // checks.
    const size_t index = statements_.size();
    statements_.push(OpenStatement{Kind::Iteration, depth, statements_.innermostBlock(), nullptr, nullptr});

    // Read before declVar, since the placeholder below may need it.
    const typedesc_t type = typeFragments_[0].type;
    declVar(name, 0, false);
    declVarEnd();
    symbolref_t iterator;
    const bool declared = resolveName(name, iterator);
    if (!declared) {
        // declVar refused the type and recorded why; a placeholder that
        // belongs to nothing else keeps the statement buildable.
        iterator = scope.addSymbol(name, type, nullptr);
    }
    auto statement = std::make_unique<IterationStatement>(iterator, scope, nullptr);
    // The enclosing block will own the statement; the open entry keeps a plain pointer so that
    // iterationEnd can recognise it and attach the body.
    statements_[index].iteration = statement.get();
    statements_.append(std::move(statement));

    // Checked last, when the statement is already in its block. A placeholder is skipped because
    // its type has been reported.
    if (declared) requireRangedScalar(iterator.getType());
}

void SystemBuilder::iterationEnd(const char*) {
    const std::optional<OpenStatement> closed = closeOpenStatement(Kind::Iteration);
    if (!closed || closed->iteration == nullptr || closed->block == nullptr) return;
    // The body is the statement right after the iteration's own; when the
    // iteration is no longer next to last, the body is left alone rather
    // than put into some other statement.
    BlockStatement& block = *closed->block;
    // A block whose last statement is the iteration itself received no body.
    if (block.empty() || block.back() == closed->iteration) return;
    auto last = block.end();
    --last;
    // For a block ending in iteration, body, last moves from the body to the iteration and the
    // body is attached. The begin test stops the second step back when the block holds a single
    // statement.
    if (last == block.begin() || (--last)->get() != closed->iteration) return;
    closed->iteration->body = block.pop();
}

}  // namespace VORN
