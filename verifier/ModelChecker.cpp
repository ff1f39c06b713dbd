#include "verifier/ModelChecker.h"

#include "base/Bug.h"
#include "compiler/Compiler.h"
#include "verifier/PropertyBuilder.h"

namespace verifier {

ModelChecker::ModelChecker(VORN::TimedAutomataSystem* model, const Options& options)
    : model_(model), options_(options), registry_(new search::FilterConfiguration()) {
    throw base::Bug("ModelChecker is not built yet");
}

ModelChecker::~ModelChecker() = default;

base::Handle<PropertyBuilder> ModelChecker::getPropertyBuilder() { return new PropertyBuilder(compiler_); }

void ModelChecker::check(AbstractJob*) { throw base::Bug("ModelChecker is not built yet"); }

}  // namespace verifier
