#include "verifier/PropertyBuilder.h"

#include "compiler/Compiler.h"

namespace verifier {

PropertyBuilder::PropertyBuilder(const base::Handle<Compiler>& compiler)
    : VORN::ExpressionBuilder(compiler->getSystem()),
      compiler_(compiler),
      errorMark_(compiler->getSystem()->getErrors().size()),
      warningMark_(compiler->getSystem()->getWarnings().size()),
      typeChecker_(compiler->getSystem()) {}

PropertyBuilder::~PropertyBuilder() { forgetRequestRecords(); }

int PropertyBuilder::parse(const std::string&) { return 0; }

size_t PropertyBuilder::requestErrorCount() const { return 0; }

const VORN::diagnostic_t* PropertyBuilder::firstRequestError() const { return nullptr; }

void PropertyBuilder::forgetRequestRecords() {}

void PropertyBuilder::property(int) {}

bool containsDeadlock(const VORN::expression_t&) { return false; }

}  // namespace verifier
