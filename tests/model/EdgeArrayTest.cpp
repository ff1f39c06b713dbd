/*
 * Checks null-terminated arrays of edge pointers and the table that interns them, then how an edge
 * prints its id. Interning maps equal contents to one stored array, so later comparisons can be
 * made on the pointer alone. The tests therefore build the same contents in separate buffers and
 * compare the addresses that come back, first for small cases and then for ten thousand arrays.
 */
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <sstream>
#include <vector>

#include "base/Bug.h"
#include "model/fixtures/ModelTest.h"
#include "model/Edge.h"

using namespace model;

using base::Bug;

namespace {

using fixtures::ModelTest;

// Edges that only serve as distinct addresses.
class EdgeArrays : public ::testing::Test {
protected:
    // The handles own the edges for the life of the fixture, so the bare pointers handed out by
    // array() stay valid and distinct.
    EdgeArrays() {
        for (auto& edge : edges) edge = new Edge;
    }
    std::vector<const Edge*> array(std::initializer_list<int> which) {
        std::vector<const Edge*> entries;
        for (int index : which) entries.push_back(edges[static_cast<size_t>(index)].get());
        entries.push_back(nullptr);
        return entries;
    }
    std::vector<base::Handle<Edge>> edges{200};
};

TEST_F(EdgeArrays, LengthEqualsAndCopyCountTheTerminator) {
    auto empty = array({});
    auto three = array({0, 1, 2});
    EXPECT_EQ(ConstEdgeArray::length(empty.data()), 1);
    EXPECT_EQ(ConstEdgeArray::length(three.data()), 4);
    EXPECT_TRUE(ConstEdgeArray::equals(three.data(), array({0, 1, 2}).data()));
    EXPECT_FALSE(ConstEdgeArray::equals(three.data(), array({0, 1}).data()));
    EXPECT_FALSE(ConstEdgeArray::equals(array({0, 1}).data(), three.data()));
    // Four slots are three edges plus the terminator. Filling them with edge 9, which is not in
    // the source, makes a slot that was not written show up, the terminator's included.
    std::vector<const Edge*> copy(4, edges[9].get());
    ConstEdgeArray::copyTo(copy.data(), three.data());
    EXPECT_EQ(copy, three);
}

TEST_F(EdgeArrays, EqualContentsInternToOnePointerAndOrderMatters) {
    auto first = array({3, 4});
    auto second = array({3, 4});
    ConstEdgeArray interned = internEdgeArray(first.data());
    // The result must live in the table's own storage, since the caller's buffer may go away while
    // the interned array is still in use.
    EXPECT_NE(interned.entries(), first.data());
    EXPECT_EQ(internEdgeArray(second.data()).entries(), interned.entries());
    EXPECT_NE(internEdgeArray(array({4, 3}).data()).entries(), interned.entries());

    auto empty = array({});
    ConstEdgeArray internedEmpty = internEdgeArray(empty.data());
    EXPECT_TRUE(internedEmpty.isEmpty());
    EXPECT_EQ(internEdgeArray(array({}).data()).entries(), internedEmpty.entries());
}

TEST_F(EdgeArrays, TenThousandArraysSurviveTheTablesGrowth) {
    std::mt19937 random(7);
    std::vector<std::vector<const Edge*>> arrays;
    std::set<std::vector<const Edge*>> seen;
    while (arrays.size() < 10000) {
        // One to four edges each. There are just 200 arrays of length one, so repeats are drawn,
        // and the set drops them to leave 10000 different contents.
        size_t length = 1 + random() % 4;
        std::vector<const Edge*> entries;
        for (size_t position = 0; position < length; ++position)
            entries.push_back(edges[random() % edges.size()].get());
        entries.push_back(nullptr);
        if (seen.insert(entries).second) arrays.push_back(entries);
    }
    std::vector<ConstEdgeArray> first;
    for (const auto& entries : arrays) first.push_back(internEdgeArray(entries.data()));
    for (size_t index = 0; index < arrays.size(); ++index) {
        std::vector<const Edge*> again = arrays[index];  // another buffer, same contents
        // Every array was interned before this second pass, so a lookup that lost an entry while
        // the table grew would answer a new pointer here.
        ASSERT_EQ(internEdgeArray(again.data()).entries(), first[index].entries());
        for (size_t position = 0; position < arrays[index].size(); ++position)
            ASSERT_EQ(first[index][position], arrays[index][position]);
    }
}

class Edges : public ModelTest {};

TEST_F(Edges, PrintIdNamesTheProcessFromZeroAndTheEdgeFromOne) {
    for (int process = 0; process < 3; ++process) {
        auto& spec = model.process("P" + std::to_string(process)).locationsNamed(1);
        spec.edge(0, 0);
    }
    base::Handle<System> system = model.buildPrepared();
    std::ostringstream out;
    // Process index 2 prints as it is, while the first edge, at index 0, prints as 1.
    system->process(2).getEdges()[0]->printId(out);
    EXPECT_EQ(out.str(), "2 1\n");
    try {
        system->process(2).getEdges()[0]->print(out);
        FAIL() << "Edge::print did not refuse";
    } catch (const Bug& bug) {
        EXPECT_STREQ(bug.what(), "Edge::print() should NOT be used !!");
    }
}

}  // namespace
