#include "model/DisjunctiveForm.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "model/RuntimeError.h"
#include "model/TCTLConnectives.h"

namespace model {

uint64_t countDisjunctiveClauses(TCTLExpression& formula, uint64_t cap) {
    const uint64_t over = cap + 1;
    // Counts are kept at most `over`, so a product of two stays far inside
    // 64 bits. Operands may be shared, hence the counts by node.
    std::unordered_map<const TCTLExpression*, uint64_t> counts;
    // A node is pushed once to visit its operands and once more, marked, to
    // combine their counts.
    std::vector<std::pair<TCTLExpression*, bool>> pending{{&formula, false}};
    while (!pending.empty()) {
        auto [node, operandsCounted] = pending.back();
        pending.pop_back();
        if (counts.count(node) != 0) continue;
        auto* conjunction = dynamic_cast<AndExpr*>(node);
        BinaryTCTLExpression* binary =
            conjunction != nullptr ? static_cast<BinaryTCTLExpression*>(conjunction) : dynamic_cast<OrExpr*>(node);
        if (binary == nullptr) {
            // Any other formula is one clause of itself.
            counts[node] = 1;
            continue;
        }
        if (!operandsCounted) {
            pending.emplace_back(node, true);
            pending.emplace_back(binary->right().get(), false);
            pending.emplace_back(binary->left().get(), false);
            continue;
        }
        const uint64_t left = counts.at(binary->left().get());
        const uint64_t right = counts.at(binary->right().get());
        counts[node] = std::min(conjunction != nullptr ? left * right : left + right, over);
    }
    return counts.at(&formula);
}

PropertyTooLarge::PropertyTooLarge()
    : RuntimeError("Property too large: more than %llu clauses in disjunctive form",
                   static_cast<unsigned long long>(kMaxDisjunctiveClauses)) {}

void appendDisjunctiveForm(TCTLExpression& formula, std::vector<TCTLExpression::Clause>& clauses) {
    if (countDisjunctiveClauses(formula) > kMaxDisjunctiveClauses) throw PropertyTooLarge();
    formula.toDNF(clauses);
}

}  // namespace model
