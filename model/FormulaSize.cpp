/*
 * Builds the message from kMaxFormulaParts, so text and limit agree.
 */
#include "model/FormulaSize.h"

namespace model {

FormulaTooLarge::FormulaTooLarge()
    : RuntimeError("State formula too large (more than %llu parts)", static_cast<unsigned long long>(kMaxFormulaParts)) {}

}  // namespace model
