/*
 * Checks a hash table that links nodes owned by the caller through their next pointers. The hashes
 * are chosen so that each node's bucket is known, and chainOf then shows the order within a
 * bucket, newest first. Growth, removal and detaching a chain are checked against the table's
 * counters.
 */
#include <gtest/gtest.h>

#include <vector>

#include "model/IntrusiveHashTable.h"

using namespace model;

namespace {

using Node = IntrusiveHashTable::Node;

std::vector<Node*> chainOf(const IntrusiveHashTable& table, int bucket) {
    std::vector<Node*> nodes;
    for (Node* node = table.buckets()[bucket]; node != nullptr; node = node->next)
        nodes.push_back(node);
    return nodes;
}

TEST(IntrusiveHashTable, TheTopBitsOfTheHashChooseTheBucket) {
    IntrusiveHashTable table;
    // With 4096 buckets the index is the hash shifted right by 20, so 0xFFF00000 lands in 4095 and
    // 1 << 20 in 1.
    Node high{nullptr, 0xFFF00000u};
    Node low{nullptr, 1u << 20};
    table.insert(&high);
    table.insert(&low);
    EXPECT_EQ(table.bucketCount(), 4096);
    EXPECT_EQ(chainOf(table, 4095), std::vector<Node*>{&high});
    EXPECT_EQ(chainOf(table, 1), std::vector<Node*>{&low});
    EXPECT_EQ(table.chain(1u << 20), &low);
}

TEST(IntrusiveHashTable, GrowsPastTwiceTheBucketsAndReversesSplitChains) {
    IntrusiveHashTable table;
    // The vector has its full size from the start, because the table keeps pointers to the nodes
    // and a reallocation would leave them dangling.
    std::vector<Node> nodes(8193);
    // a, b first: both in old bucket 0 and both in new bucket 1.
    Node& a = nodes[0];
    Node& b = nodes[1];
    a.hash = 1u << 19;
    b.hash = (1u << 19) | 1u;
    table.insert(&a);
    table.insert(&b);
    EXPECT_EQ(chainOf(table, 0), (std::vector<Node*>{&b, &a}));
    for (size_t index = 2; index < 8192; ++index) {
        // The shift drops the bits above 32, so these nodes fill the buckets round and round, and
        // after growth they land only in even ones. That leaves bucket 1 to a and b.
        nodes[index].hash = static_cast<uint32_t>(index) << 20;
        table.insert(&nodes[index]);
    }
    // 8192 nodes are exactly twice the buckets, which does not grow the table yet; the next insert
    // does.
    EXPECT_EQ(table.bucketCount(), 4096);
    nodes[8192].hash = 0xFFFFFFFFu;
    table.insert(&nodes[8192]);
    EXPECT_EQ(table.bucketCount(), 8192);
    EXPECT_EQ(table.threshold(), 16384);
    EXPECT_EQ(table.shift(), 19);
    EXPECT_EQ(table.count(), 8193);
    // Splitting walks the old chain from its front and pushes each node to the front of its new
    // chain, which turns b, a into a, b.
    EXPECT_EQ(chainOf(table, 1), (std::vector<Node*>{&a, &b}));
    EXPECT_EQ(chainOf(table, 8191).front(), &nodes[8192]);
}

TEST(IntrusiveHashTable, TakeBucketRemoveAndClear) {
    // The argument is a number of hash bits: the top 4 choose the bucket, so 0x10000000 goes to 1
    // and 0x20000000 to 2.
    IntrusiveHashTable table(4);
    Node first{nullptr, 0x10000000u};
    Node second{nullptr, 0x10000001u};
    Node other{nullptr, 0x20000000u};
    table.insert(&first);
    table.insert(&second);
    table.insert(&other);

    EXPECT_EQ(table.takeBucket(7), nullptr);
    EXPECT_EQ(table.count(), 3);

    table.remove(&first);
    EXPECT_EQ(first.next, nullptr);
    EXPECT_EQ(table.count(), 2);
    EXPECT_EQ(chainOf(table, 1), std::vector<Node*>{&second});

    // The whole chain is detached and the count drops by its length, here one node.
    EXPECT_EQ(table.takeBucket(1), &second);
    EXPECT_EQ(table.count(), 1);
    EXPECT_EQ(table.buckets()[1], nullptr);

    table.clear();
    EXPECT_EQ(table.count(), 0);
    EXPECT_EQ(table.buckets()[2], nullptr);
}

}  // namespace
