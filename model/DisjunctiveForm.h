#pragma once

// The disjunctive normal form of a state formula (TCTLExpression::toDNF)
// multiplies conjunctions out: (a or b) and (c or d) and ... has 2^n clauses
// for n two-way disjunctions, however few parts the formula has. The
// searches split their formulas through here, so that a property whose form
// would be too large is refused before a single clause is made.

#include <cstdint>
#include <vector>

#include "model/FormulaSize.h"
#include "model/TCTLExpression.h"

namespace model {

// A property whose disjunctive form has more clauses than the searches
// take. It is a fault of the property the client wrote, not a limit of the
// model, so the server answers it as it answers the property's own errors.
class PropertyTooLarge : public RuntimeError {
public:
    PropertyTooLarge();
};

// The most clauses the form of a formula may have: as many as a formula may
// have parts, so that every formula written as a disjunction passes, a
// quantifier's instances included, and so does the negation of every one
// written as a conjunction; conjunctions of up to thirteen two-way
// disjunctions pass too. The form keeps one handle per atom of each clause,
// and a clause has at most as many atoms as the formula: a form near the
// limit in both (some 8,000 clauses of some 10,000 atoms, which only a
// formula made to has) takes about 750 MB, and a search that cannot have
// them answers that memory ran out.
inline constexpr uint64_t kMaxDisjunctiveClauses = kMaxFormulaParts;

// The number of clauses toDNF makes of the formula, or `cap` + 1 for any
// number above `cap`. Visits each node of the formula once, without
// recursion (a formula may be as deep as it has parts).
uint64_t countDisjunctiveClauses(TCTLExpression& formula, uint64_t cap = kMaxDisjunctiveClauses);

// Appends the formula's disjunctive normal form (toDNF) to `clauses` once its
// clauses are counted. A form of more than kMaxDisjunctiveClauses clauses
// throws PropertyTooLarge "Property too large: more than 10000 clauses in
// disjunctive form" and appends nothing.
void appendDisjunctiveForm(TCTLExpression& formula, std::vector<TCTLExpression::Clause>& clauses);

}  // namespace model
