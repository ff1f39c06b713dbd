/*
 * Works out one ceiling from the model and the formula at construction and hands it to the query
 * filter that answers the questions.
 */
#include "verifier/LoosenedSatisfaction.h"

#include "base/OptionKey.h"
#include "search/JobOptionKeys.h"
#include "search/deadlock/LoosenedQuestion.h"
#include "search/normalisation/NormalisationInfo.h"

using namespace model;

namespace verifier {

std::optional<int32_t> loosenedQuestionCeiling(System& system, TCTLExpression& formula) {
    search::NormalisationInfo info;
    system.accept(&info);
    // Both visits fill the same info: constants up to 5 in the model and 8 in the formula give 8.
    formula.accept(&info);
    if (!info.differences.empty()) return std::nullopt;
    return search::largestConstant(info);
}

LoosenedSatisfaction::LoosenedSatisfaction(System& system, TCTLExpression* formula)
    : query_(search::makeQueryFilter()), ceiling_(loosenedQuestionCeiling(system, *formula)) {
    base::setOption(*query_, search::keys::EXPRESSION, formula);
    if (ceiling_) base::setOption(*query_, search::keys::LOOSENED_QUESTIONS, &*ceiling_);
}

}  // namespace verifier
