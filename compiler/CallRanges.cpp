// The values a call can give. Nothing checks a returned value against the
// function's return type, so the type says nothing; what the function
// returns does:
// - a call whose arguments each have one possible value, of a function that
//   reads no state, gives one value, found by running the call at compile
//   time (the run fails on reading the state, and is given up after
//   CompilerLimits::kMaxCallEvaluationSteps instructions);
// - otherwise the values of its return expressions, where its parameters
//   and locals hold what their types allow (every assignment to them is
//   checked against the type) and the names of the process and the model
//   what they hold anywhere;
// - the whole int range where neither can be given: a function that calls
//   itself (the language has none, but its analysis would not end), or one
//   whose return expression has no range.
// A bool function's returns are normalised to 0 or 1.
//
// A tight range matters: the range of a clock bound sets the constant up to
// which the zones of that clock are told apart, and a call taken as the
// whole int range keeps a clock that runs on apart up to 536,870,911.

#include "compiler/Compiler.h"
#include "compiler/CompilerLimits.h"
#include "compiler/ExpressionAnalyser.h"
#include "compiler/RangeArithmetic.h"
#include "lang/Declarations.h"
#include "lang/Statement.h"
#include "lang/StatementVisitor.h"

using VORN::expression_t;
using VORN::intrange_t;
using VORN::kind_t;
using VORN::prefix_t;
using VORN::typedesc_t;

namespace compiler {

namespace {

bool isValueBase(const typedesc_t& base) {
    return base == typedesc_t::INT || base == typedesc_t::BOOL || base == typedesc_t::SCALAR;
}

// The expressions of a function body's return statements.
class ReturnCollector : public VORN::AbstractStatementVisitor {
public:
    int visitReturnStatement(VORN::ReturnStatement& statement) override {
        if (!statement.value.empty()) values.push_back(statement.value);
        return 0;
    }

    std::vector<expression_t> values;
};

// Makes a node the current one of the compiler and its analyser for as long
// as it lives.
class CurrentNode {
public:
    CurrentNode(Compiler& compiler, Symbol* node) : compiler_(compiler), saved_(compiler.currentSymbol()) {
        compiler_.setCurrentSymbol(node);
    }
    CurrentNode(const CurrentNode&) = delete;
    CurrentNode& operator=(const CurrentNode&) = delete;
    ~CurrentNode() { compiler_.setCurrentSymbol(saved_); }

private:
    Compiler& compiler_;
    Symbol* saved_;
};

// Marks a function as under analysis for as long as it lives.
class UnderAnalysis {
public:
    UnderAnalysis(std::set<const Symbol*>& functions, const Symbol& function)
        : functions_(functions), function_(function), marked_(functions.insert(&function).second) {}
    UnderAnalysis(const UnderAnalysis&) = delete;
    UnderAnalysis& operator=(const UnderAnalysis&) = delete;
    ~UnderAnalysis() {
        if (marked_) functions_.erase(&function_);
    }
    // Whether the function was under analysis already.
    bool again() const { return !marked_; }

private:
    std::set<const Symbol*>& functions_;
    const Symbol& function_;
    bool marked_;
};

}  // namespace

intrange_t ExpressionAnalyser::getCallRange(const expression_t& call) {
    const bool truthValue = call.getType().getBase() == typedesc_t::BOOL;
    const expression_t& callee = call[0];
    Symbol* function = callee.getKind() == kind_t::IDENTIFIER ? resolveNode(callee) : nullptr;
    if (function == nullptr || function->type.getBase() != typedesc_t::FUNCTION ||
        !isValueBase(function->type.getReturnType().getBase()))
        return truthValue ? intrange_t(0, 1) : ranges::full();
    intrange_t values;
    try {
        const std::optional<int32_t> value = constantCallValue(call, *function);
        values = value ? intrange_t(*value) : functionRange(*function);
    } catch (const UndefinedRangeException&) {
        values = ranges::full();
    }
    return truthValue ? ranges::truth(values) : values;
}

std::optional<int32_t> ExpressionAnalyser::constantCallValue(const expression_t& call, const Symbol& function) {
    const std::vector<base::Handle<Symbol>>& members = function.children();
    const uint32_t arguments = call.operandCount() - 1;
    if (members.size() <= arguments) return std::nullopt;
    std::vector<expression_t> operands{call[0]};
    for (uint32_t k = 0; k < arguments; ++k) {
        const Symbol& parameter = *members[k + 1];
        if (parameter.isReference || !isValueBase(parameter.type.getBase())) return std::nullopt;
        const expression_t& argument = call[k + 1];
        const intrange_t values = getRange(argument);
        if (values.isEmpty() || values.lower != values.upper) return std::nullopt;
        operands.push_back(expression_t::createConstant(argument.getPosition(), values.lower));
    }
    const expression_t constantCall =
        expression_t::createNary(call.getPosition(), kind_t::FUNCALL, operands, call.getType());
    return compiler_->tryEvaluate(constantCall, CompilerLimits::kMaxCallEvaluationSteps);
}

intrange_t ExpressionAnalyser::functionRange(Symbol& function) {
    const auto known = functionRanges_.find(&function);
    if (known != functionRanges_.end()) return known->second;
    const UnderAnalysis analysis(functionsUnderAnalysis_, function);
    if (analysis.again()) return ranges::full();

    const auto* record = static_cast<const VORN::funcdecl_t*>(function.data);
    ReturnCollector returns;
    if (record != nullptr && record->body) record->body->accept(returns);
    if (returns.values.empty()) return ranges::full();
    intrange_t values;
    {
        const CurrentNode inside(*compiler_, &function);
        for (const expression_t& value : returns.values) values = ranges::hull(values, getRange(value));
    }
    if (function.type.getReturnType().getBase() == typedesc_t::BOOL) values = ranges::truth(values);
    functionRanges_.emplace(&function, values);
    return values;
}

intrange_t ExpressionAnalyser::functionMemberRange(const Symbol& member) {
    // A constant parameter or local gets whatever value it is given.
    const typedesc_t element = elementBase(member.type);
    const bool integer = element.getBase() == typedesc_t::INT || element.getBase() == typedesc_t::SCALAR;
    if (integer && (element.hasPrefix(prefix_t::CONSTANT) || member.type.hasPrefix(prefix_t::CONSTANT)))
        return ranges::full();
    return getTypeRange(member.type);
}

}  // namespace compiler
