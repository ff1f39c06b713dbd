// Widening pairs for the families benchmark: K pairs of one-location
// processes on clocks of their own. In pair i, P loops on
// x(2i) >= 0.86 C - 7i && x(2i) <= C + 1 - 3i resetting x(2i), and Q on
// x(2i+1) >= C - 4i resetting x(2i+1), where C = 10^n. Each round of Q, then
// P widens the bound on x(2i+1) - x(2i) by one, because P's upper bound lies
// one above Q's, so a search that follows the rounds of one branch meets
// about C zones, each larger than the last, before the constants let the
// bound go; the zone that covers them all lies a few steps from the start,
// where P goes first. The properties compare x1 - x0 with 2 C (the global
// constant C), which keeps the difference's bounds up to there.

#include "bench/families/WideningPairs.h"

#include <string>
#include <vector>

#include "bench/families/FamilyModels.h"

namespace families {
namespace {

std::string clock(int k) { return concat("x", std::to_string(k)); }

}  // namespace

WideningParts wideningParts(int pairs, int n) {
    long constant = 1;
    for (int k = 0; k < n; ++k) constant *= 10;
    WideningParts parts;
    for (int i = 0; i < pairs; ++i) {
        const std::string x = clock(2 * i);
        const std::string y = clock(2 * i + 1);
        const std::string index = std::to_string(i);
        const long lower = constant * 86 / 100 - 7 * i;
        const long upper = constant + 1 - 3 * i;
        const long reset = constant - 4 * i;
        const std::string loop =
            concat(x, " >= ", std::to_string(lower), " && ", x, " <= ", std::to_string(upper));
        parts.templates.push_back({concat("P", index), "", "", {{"L"}}, {{"L", "L", loop, "", concat(x, " = 0")}}});
        const std::string wait = concat(y, " >= ", std::to_string(reset));
        parts.templates.push_back({concat("Q", index), "", "", {{"L"}}, {{"L", "L", wait, "", concat(y, " = 0")}}});
        parts.processes += concat(i > 0 ? ", " : "", "P", index, ", Q", index);
    }
    const std::string clocks = joined(0, 2 * pairs, ", ", clock);
    parts.declaration = concat("const int C = ", std::to_string(constant), "; clock ", clocks, ";");
    return parts;
}

std::string wideningPairs(int pairs, int n) {
    const WideningParts parts = wideningParts(pairs, n);
    return document(parts.declaration, parts.templates, "", concat("system ", parts.processes, ";"));
}

std::string wideningOnePair(int n) { return wideningPairs(1, n); }
std::string wideningTwoPairs(int n) { return wideningPairs(2, n); }
std::string wideningThreePairs(int n) { return wideningPairs(3, n); }

}  // namespace families
