#include "lang/parser/TypeChecker.h"

namespace VORN {

namespace {

// The two checks of an expression in a body, each skipped for an absent
// expression and for one that failed to type (its error is reported).
void checkEvaluated(TypeChecker& checker, const expression_t& expression) {
    if (!expression.empty() && checker.typeExpression(expression)) checker.checkStatementExpression(expression);
}

void checkCondition(TypeChecker& checker, const expression_t& condition) {
    if (!condition.empty() && checker.typeExpression(condition)) checker.expectBoolean(condition);
}

}  // namespace

void TypeChecker::onFunction(funcdecl_t& function) {
    // Parameters and locals have no value when the model is compiled, so no
    // bound may use them.
    NameBinding valueless(valuelessNames_);
    const scope_t parameters = function.symbol.getType().getParameters();
    for (uint32_t i = 0; i < parameters.getSize(); ++i) valueless.bind(parameters.getSymbol(i));
    localRecords_.clear();
    for (vardecl_t& local : function.locals) {
        valueless.bind(local.symbol);
        localRecords_[local.symbol] = &local;
    }

    currentFunction = &function;
    if (function.body) function.body->accept(*this);
    currentFunction = nullptr;
    localRecords_.clear();

    // Collected after the body is checked, so that every later check sees
    // what a call of this function changes and reads.
    if (function.body) {
        CollectChangesVisitor changes(function.changes);
        function.body->accept(changes);
        CollectDependenciesVisitor dependencies(function.depends);
        function.body->accept(dependencies);
    }
    // The visitors see the statements only; a local initialiser runs with
    // the body too and may read or assign anything.
    for (const vardecl_t& local : function.locals) {
        local.initialiser.collectChanges(function.changes);
        local.initialiser.collectDependencies(function.depends);
    }
}

void TypeChecker::visitOptional(Statement* statement) {
    if (statement != nullptr) statement->accept(*this);
}

int TypeChecker::visitEmptyStatement(EmptyStatement&) { return 0; }
int TypeChecker::visitBreakStatement(BreakStatement&) { return 0; }
int TypeChecker::visitContinueStatement(ContinueStatement&) { return 0; }

int TypeChecker::visitExprStatement(ExprStatement& statement) {
    checkEvaluated(*this, statement.expression);
    return 0;
}

int TypeChecker::visitForStatement(ForStatement& statement) {
    checkEvaluated(*this, statement.initialisation);
    checkCondition(*this, statement.condition);
    checkEvaluated(*this, statement.step);
    visitOptional(statement.body.get());
    return 0;
}

int TypeChecker::visitIterationStatement(IterationStatement& statement) {
    validateType(statement.symbol.getType(), false);
    visitOptional(statement.body.get());
    return 0;
}

int TypeChecker::visitWhileStatement(WhileStatement& statement) {
    checkCondition(*this, statement.condition);
    visitOptional(statement.body.get());
    return 0;
}

int TypeChecker::visitDoWhileStatement(DoWhileStatement& statement) {
    checkCondition(*this, statement.condition);
    visitOptional(statement.body.get());
    return 0;
}

void TypeChecker::visitBlockDeclarations(BlockStatement& block) {
    const scope_t& frame = block.frame;
    for (uint32_t i = 0; i < frame.getSize(); ++i) {
        const symbolref_t symbol = frame.getSymbol(i);
        validateType(symbol.getType(), false);
        const auto local = localRecords_.find(symbol);
        if (local == localRecords_.end() || local->second->initialiser.empty()) continue;
        vardecl_t& variable = *local->second;
        // A local initialiser runs with the function: it need be neither
        // constant nor free of side effects, only fit its type.
        typeExpression(variable.initialiser);
        fitVariableInitialiser(variable);
    }
}

int TypeChecker::visitBlockStatement(BlockStatement& statement) {
    visitBlockDeclarations(statement);
    visitNested(statement);
    return 0;
}

void TypeChecker::visitNested(BlockStatement& block) {
    for (const auto& nested : block) visitOptional(nested.get());
}

// Switch, case and default blocks declare nothing: their frame is the scope
// that was innermost when they opened, whose declarations its own block
// checks, so only their statements are visited here.

int TypeChecker::visitSwitchStatement(SwitchStatement& statement) {
    typeExpression(statement.condition);
    visitNested(statement);
    return 0;
}

int TypeChecker::visitCaseStatement(CaseStatement& statement) {
    typeExpression(statement.condition);
    visitNested(statement);
    return 0;
}

int TypeChecker::visitDefaultStatement(DefaultStatement& statement) {
    visitNested(statement);
    return 0;
}

int TypeChecker::visitIfStatement(IfStatement& statement) {
    checkCondition(*this, statement.condition);
    visitOptional(statement.thenStatement.get());
    visitOptional(statement.elseStatement.get());
    return 0;
}

int TypeChecker::visitReturnStatement(ReturnStatement& statement) {
    if (statement.value.empty()) return 0;
    typeExpression(statement.value);
    if (currentFunction == nullptr) return 0;
    Interpreter interpreter(system->getConstantValuation());
    matchArgument(interpreter, currentFunction->symbol.getType().getReturnType(), statement.value);
    return 0;
}

}  // namespace VORN
