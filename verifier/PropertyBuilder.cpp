#include "verifier/PropertyBuilder.h"

#include "base/Bug.h"
#include "compiler/Compiler.h"
#include "lang/TypeException.h"
#include "lang/parser/Parser.h"
#include "model/FormulaSize.h"
#include "model/TCTLConnectives.h"
#include "verifier/AbstractJob.h"
#include "verifier/TextFaults.h"

using VORN::expression_t;
using VORN::kind_t;

namespace verifier {

// The compiler's class, named once here.
using compiler::Compiler;

namespace {

// The property type each quantifier kind becomes.
int propertyType(int kind) {
    switch (kind) {
        case kind_t::EF:
            return kReachable;
        case kind_t::EG:
            return kPossiblyAlways;
        case kind_t::AF:
            return kEventually;
        case kind_t::AG:
            return kAlways;
        case kind_t::LEADSTO:
            return kLeadsTo;
        default:
            throw base::Bug("Invalid property type");
    }
}

// Erases the code of the requests that are over: none of their formulas is
// held any more.
void dropFinishedRequestCode(const Compiler& compiler) {
    if (compiler.program()) compiler.program()->dropUnusedTransientCode();
}

}  // namespace

PropertyBuilder::PropertyBuilder(const base::Handle<Compiler>& compiler)
    : VORN::ExpressionBuilder(compiler->getSystem()),
      compiler_(compiler),
      errorMark_(compiler->getSystem()->getErrors().size()),
      warningMark_(compiler->getSystem()->getWarnings().size()),
      positionMark_(compiler->getSystem()->positionCount()),
      typeChecker_(compiler->getSystem()) {
    dropFinishedRequestCode(*compiler_);
}

PropertyBuilder::~PropertyBuilder() {
    forgetRequestRecords();
    // The entries' formulas run the request's code.
    entries_.clear();
    dropFinishedRequestCode(*compiler_);
}

int PropertyBuilder::parse(const std::string& text) {
    clear();
    return VORN::parseProperties(text.c_str(), *this);
}

size_t PropertyBuilder::requestErrorCount() const {
    const size_t errors = system_->getErrors().size();
    return errors > errorMark_ ? errors - errorMark_ : 0;
}

const VORN::diagnostic_t* PropertyBuilder::firstRequestError() const {
    return requestErrorCount() > 0 ? &system_->getErrors()[errorMark_] : nullptr;
}

void PropertyBuilder::forgetRequestRecords() {
    std::vector<VORN::diagnostic_t>& errors = system_->getErrors();
    std::vector<VORN::diagnostic_t>& warnings = system_->getWarnings();
    if (errors.size() > errorMark_) errors.resize(errorMark_);
    if (warnings.size() > warningMark_) warnings.resize(warningMark_);
    system_->forgetPositionsFrom(positionMark_);
}

void PropertyBuilder::property(int kind) {
    const int type = propertyType(kind);
    expression_t node;
    if (kind == kind_t::LEADSTO) {
        fragments_.require(2);
        node = expression_t::createBinary(span_, kind, fragments_[1], fragments_[0], VORN::typedesc_t::UNKNOWN);
        fragments_.pop(2);
    } else {
        fragments_.require(1);
        node = expression_t::createUnary(span_, kind, fragments_[0], VORN::typedesc_t::UNKNOWN);
        fragments_.pop(1);
    }
    if ((type == kPossiblyAlways || type == kEventually || type == kLeadsTo) && containsDeadlock(node))
        throw VORN::TypeException("Cannot handle deadlock predicate in E[], A<> and --> formula");

    typeChecker_.validateProperty(node);
    // Judged by this request's findings only: a mistake in an earlier
    // request must not keep a correct property from being checked.
    if (requestErrorCount() > 0) return;

    model::TCTLExpressionHandle formula;
    try {
        if (kind == kind_t::LEADSTO) {
            model::TCTLExpressionHandle left = compiler_->compileTCTLExpression(node[0]);
            model::TCTLExpressionHandle right = compiler_->compileTCTLExpression(node[1]);
            formula = new model::OrExpr(left, right);
        } else {
            formula = compiler_->compileTCTLExpression(node[0]);
        }
    } catch (const model::FormulaTooLarge& tooLarge) {
        // So is a formula too large, which a model of any size could meet:
        // it is answered as the property's mistake, not as a model's limit.
        system_->recordError(static_cast<int32_t>(span_.start), static_cast<int32_t>(span_.end), tooLarge.what());
        return;
    } catch (...) {
        // A fault of the property's text is one of its mistakes: the
        // property gets no entry, and the request is answered with it.
        recordTextFault(*system_);
        return;
    }
    PropertyEntry& entry = entries_.emplace_back();
    entry.line = static_cast<int32_t>(system_->findPosition(static_cast<uint32_t>(span_.start)).line);
    entry.number = static_cast<int32_t>(entries_.size()) - 1;
    entry.expression = node;
    entry.formula = formula;
    entry.type = type;
}

bool containsDeadlock(const expression_t& expression) {
    // Depth first in operand order, without recursion: properties may nest
    // deeply.
    std::vector<expression_t> pending{expression};
    while (!pending.empty()) {
        const expression_t node = pending.back();
        pending.pop_back();
        if (node.empty()) continue;
        if (node.getKind() == kind_t::DEADLOCK) return true;
        for (uint32_t i = node.operandCount(); i > 0; --i) pending.push_back(node[i - 1]);
    }
    return false;
}

}  // namespace verifier
