/*
 * Collects the texts of the job option keys and checks that they share one prefix and that no two
 * are equal.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "search/JobOptionKeys.h"

namespace {

TEST(JobOptionKeys, AreDistinctConstantsWithThePrefix) {
    using namespace search;
    const char* all[] = {
        keys::EXTRAPOLATE_LU.name(), keys::EDGESELECTOR.name(), keys::STATISTICS.name(),
        keys::PRIORITYFUNCTION.name(), keys::RANDOMISE.name(), keys::PASSEDSIZE.name(), keys::REDUCE.name(),
        keys::PRUNE_SATISFYING_STATES.name(), keys::SORT.name(), keys::REMAINING.name(), keys::PRUNING.name(),
        keys::SUPCOST.name(), keys::INFCOST.name(), keys::JOB.name(), keys::MINCOST.name(),
        keys::EXPRESSION.name(), keys::REUSE.name(), keys::SILENT.name(), keys::STOP.name(),
        keys::TRACESTORE.name(), keys::EXPRESSION_INFO.name(), keys::PWLIST.name(),
        keys::PWLISTFACTORY.name(), keys::PASSEDLIST.name(), keys::PASSEDLISTFACTORY.name(),
        keys::SYSTEM.name()
    };
    std::set<std::string> texts;
    for (const char* key : all) {
        // Searching backwards from position 0 can only match at the very start, so this is a
        // prefix test.
        EXPECT_EQ(std::string(key).rfind("old-quelbine:", 0), 0u) << key;
        texts.insert(key);
    }
    // The array has 26 entries; a text occurring twice would collapse in the set and make it
    // smaller. A new key needs this number raised.
    EXPECT_EQ(texts.size(), 26u);
    EXPECT_STREQ(search::keys::EXPRESSION_INFO.name(), "old-quelbine:EXPRESSION_INFO");
}

}  // namespace
