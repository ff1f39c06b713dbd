// Interned edge arrays go with the model whose edges they hold. A server
// compiles a model anew for every start state: were they kept, each new
// compilation of one model would add a copy of every transition its
// searches met, until the process has no memory left for the model itself.

#include <gtest/gtest.h>

#include <vector>

#include "base/Object.h"
#include "model/Edge.h"
#include "model/GlobalTables.h"
#include "tests/support/CountingAllocation.h"

namespace {

TEST(InternedEdgeArrays, GoWithTheProcessStateOfTheirModel) {
    std::vector<base::Handle<model::Edge>> edges(200);
    for (auto& edge : edges) edge = new model::Edge;
    // The table starts at its first size.
    model::resetProcessState();
    const long long before = testing_support::bytesInUse();
    for (int round = 0; round < 3; ++round) {
        {
            std::vector<model::ConstEdgeArray> interned;
            interned.reserve(edges.size() * edges.size());
            for (const auto& first : edges) {
                for (const auto& second : edges) {
                    const model::Edge* entries[] = {first.get(), second.get(), nullptr};
                    interned.push_back(model::internEdgeArray(entries));
                }
            }
            // Equal contents still give one array, which holds the entries.
            const model::Edge* again[] = {edges[3].get(), edges[5].get(), nullptr};
            EXPECT_EQ(model::internEdgeArray(again).entries(), interned[3 * edges.size() + 5].entries())
                << "round " << round;
            EXPECT_EQ(interned.back()[1], edges.back().get());
            const long long arrayBytes = static_cast<long long>(interned.size() * 3 * sizeof(model::Edge*));
            EXPECT_GT(testing_support::bytesInUse(), before + 2 * arrayBytes) << "round " << round;
        }
        model::resetProcessState();
        EXPECT_EQ(testing_support::bytesInUse(), before) << "round " << round;
    }
}

}  // namespace
