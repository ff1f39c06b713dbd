#include <gtest/gtest.h>

#include <set>
#include <string>

#include "search/JobOptionKeys.h"

namespace {

TEST(JobOptionKeys, AreDistinctConstantsWithThePrefix) {
    const char* all[] = {search::keys::EXTRAPOLATE_LU, search::keys::EDGESELECTOR, search::keys::STATISTICS,
                         search::keys::PRIORITYFUNCTION, search::keys::RANDOMISE, search::keys::PASSEDSIZE,
                         search::keys::REDUCE, search::keys::PRUNE_SATISFYING_STATES, search::keys::SORT,
                         search::keys::REMAINING, search::keys::PRUNING, search::keys::SUPCOST,
                         search::keys::INFCOST, search::keys::JOB, search::keys::MINCOST,
                         search::keys::EXPRESSION, search::keys::REUSE, search::keys::SILENT, search::keys::STOP,
                         search::keys::TRACESTORE, search::keys::EXPRESSION_INFO, search::keys::PWLIST,
                         search::keys::PWLISTFACTORY, search::keys::PASSEDLIST, search::keys::PASSEDLISTFACTORY,
                         search::keys::SYSTEM};
    std::set<std::string> texts;
    for (const char* key : all) {
        EXPECT_EQ(std::string(key).rfind("old-quelbine:", 0), 0u) << key;
        texts.insert(key);
    }
    EXPECT_EQ(texts.size(), 26u);
    EXPECT_STREQ(search::keys::EXPRESSION_INFO, "old-quelbine:EXPRESSION_INFO");
}

}  // namespace
