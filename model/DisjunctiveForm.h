#pragma once

// The disjunctive normal form of a state formula (TCTLExpression::toDNF)
// multiplies conjunctions out: (a or b) and (c or d) and ... has 2^n clauses
// for n two-way disjunctions, however few parts the formula has. The
// searches split their formulas through here, so that a property whose form
// would be too large is refused before a single clause is made.

#include <cstdint>
#include <vector>

#include "model/RuntimeError.h"
#include "model/TCTLExpression.h"

namespace model {

// A property whose disjunctive form has more clauses than the searches
// take. It is a fault of the property the client wrote, not a limit of the
// model, so the server answers it as it answers the property's own errors.
class PropertyTooLarge : public RuntimeError {
public:
    PropertyTooLarge();
};

// The most clauses the form of a formula may have. A formula holds at most
// 10,000 parts, so one written as a disjunction has at most 5,000 disjuncts:
// every such formula passes, a quantifier's instances included, and so do
// conjunctions of up to thirteen two-way disjunctions. The form keeps one
// handle per atom of each clause: for thirteen disjunctions some 8192 x 13
// handles, about 1 MB with the clauses' own vectors. A clause has at most as
// many atoms as the formula, about 5,000 within the part limit, so no form
// takes more than about 330 MB, and that only for a formula made to.
inline constexpr uint64_t kMaxDisjunctiveClauses = 8192;

// The number of clauses toDNF makes of the formula, or `cap` + 1 for any
// number above `cap`. Visits each node of the formula once, without
// recursion (a formula may be as deep as it has parts).
uint64_t countDisjunctiveClauses(TCTLExpression& formula, uint64_t cap = kMaxDisjunctiveClauses);

// Appends the formula's disjunctive normal form (toDNF) to `clauses` once its
// clauses are counted. A form of more than kMaxDisjunctiveClauses clauses
// throws PropertyTooLarge "Property too large: more than 8192 clauses in
// disjunctive form" and appends nothing.
void appendDisjunctiveForm(TCTLExpression& formula, std::vector<TCTLExpression::Clause>& clauses);

}  // namespace model
