// The diagram package's nodes, tables and memory: start and end, levels,
// canonical nodes, counting, pages, rehashing, collection and the
// diagnostic lines.

#include <memory>
#include <vector>

#include "tests/zones/CddFixture.h"

namespace zones::test {
namespace {

using CddPackage = CddTest;

// The node of x_i - x_j < bound at `level`: (ddTrue, bound), (ddFalse, inf),
// stored with its first child positive.
ddref_t below(int level, raw_t bound) {
    // The last interval must end at kInfinity so that the list covers every value. The answer
    // carries no count, so a caller that wants to keep it must put it in a handle or call ddRef.
    CddInterval intervals[] = {{ddFalse, bound}, {ddTrue, kInfinity}};
    return ddNegate(ddMakeDiffNode(level, intervals, 2));
}

TEST_F(CddPackage, SecondInitReportsAndKeepsTheRunningPackage) {
    start(3);
    CDDHandle held(below(0, 7));
    // The sizes passed here must have no effect: the clocks, the held node and its table entry all
    // outlive the refused call.
    EXPECT_EQ(ddInit(64, 100, 100), -5);
    EXPECT_EQ(diagnostics(), "CDD Error: -5\n");
    EXPECT_EQ(ddClockCount(), 3);
    EXPECT_EQ(cddtest::view(held).count, 1u);
    EXPECT_EQ(below(0, 7), held.get());
}

TEST_F(CddPackage, DerefOfAnUncountedNodeReportsAndChangesNothing) {
    start(2);
    ddref_t fresh = below(0, 7);
    EXPECT_EQ(ddDeref(fresh), -4);
    EXPECT_EQ(diagnostics(), "CDD Error: -4\n");
    cddtest::NodeView seen = cddtest::view(fresh);
    EXPECT_EQ(seen.count, 0u);
    // A node that was never counted is not dead. Dead means that a count was taken and then
    // dropped to zero, so the failed release may not move this node into the dead total.
    EXPECT_FALSE(seen.dead);
    expectConsistentCounters();
}

TEST_F(CddPackage, DoneThenInitGivesAWorkingPackage) {
    start(3);
    { CDDHandle kept(below(1, 3)); }
    ddDone();
    EXPECT_FALSE(ddIsInitialised());
    // The new package starts without the clocks of the old one: two clocks, hence level 0 alone.
    start(2);
    EXPECT_EQ(ddClockCount(), 2);
    CDDHandle made(below(0, 5));
    EXPECT_EQ(cddtest::view(made).level, 0);
    EXPECT_EQ(cddtest::view(made).count, 1u);
    EXPECT_EQ(diagnostics(), "");
}

TEST_F(CddPackage, ClockLevelsFollowThePairOrder) {
    start(4);
    const std::vector<std::pair<int, int>> pairs = {{1, 0}, {2, 0}, {2, 1}, {3, 0}, {3, 1}, {3, 2}};
    ASSERT_EQ(cdd::thePackage.levels.size(), pairs.size());
    for (std::size_t level = 0; level < pairs.size(); ++level) {
        EXPECT_EQ(cdd::thePackage.levels[level].i, pairs[level].first);
        EXPECT_EQ(cdd::thePackage.levels[level].j, pairs[level].second);
        // For i > j the level is i(i - 1) / 2 + j: pair (3, 1) gives 3 + 1 = 4, and with a fifth
        // clock (4, 0) gives 6 and (4, 3) gives 9.
        EXPECT_EQ(ddDifferenceLevel(pairs[level].first, pairs[level].second), static_cast<int>(level));
    }
    // Clocks added later come after, numbered on.
    ddAddClocks(1);
    EXPECT_EQ(ddDifferenceLevel(4, 0), 6);
    EXPECT_EQ(ddDifferenceLevel(4, 3), 9);
}

TEST_F(CddPackage, TerminalsAreComplementsAndNeverCounted) {
    start(2);
    EXPECT_EQ(ddNegate(ddFalse), ddTrue);
    EXPECT_EQ(ddNegate(ddTrue), ddFalse);
    for (int k = 0; k < 3; ++k) {
        ddRef(ddTrue);
        // Both terminals are one node, so each round releases it twice for one ddRef. A counted
        // node would soon report an error; here the count stays at its maximum.
        EXPECT_EQ(ddDeref(ddFalse), 0);
        EXPECT_EQ(ddDeref(ddTrue), 0);
    }
    cddtest::NodeView terminal = cddtest::view(ddFalse);
    EXPECT_TRUE(terminal.terminal);
    EXPECT_EQ(terminal.count, 0x3FFu);
    EXPECT_EQ(terminal.level, 0xFFFFF);
    EXPECT_EQ(diagnostics(), "");
}

TEST_F(CddPackage, CountsSaturateAt1023) {
    start(2);
    ddref_t node = below(0, 9);
    // 1023 is 0x3FF, the largest count a node can hold. From there the number of holders is no
    // longer known, so releases must leave the count alone and the node must outlive every
    // collection, or a remaining holder would lose it.
    for (int k = 0; k < 1023; ++k) ddRef(node);
    EXPECT_EQ(cddtest::view(node).count, 0x3FFu);
    for (int k = 0; k < 2000; ++k) EXPECT_EQ(ddDeref(node), 0);
    EXPECT_EQ(cddtest::view(node).count, 0x3FFu);
    cddtest::collectAll();
    EXPECT_EQ(below(0, 9), node);
}

TEST_F(CddPackage, BooleanNodesAreCanonical) {
    start(2);
    ddAddBooleans(2);
    const int first = 1;
    ddref_t x = ddMakeBoolNode(first + 1, ddFalse, ddTrue);
    // Equal children make the test pointless, so the child itself is the answer and no node is
    // made.
    EXPECT_EQ(ddMakeBoolNode(first, x, x), x);
    // A complemented low child is stored flipped, the answer complemented.
    ddref_t flipped = ddMakeBoolNode(first, ddNegate(x), ddFalse);
    EXPECT_EQ(cdd::complementBit(flipped), 1u);
    // Negating the answer removes its complement bit and shows the node as stored: the children
    // (not x, ddFalse) were both flipped to (x, ddTrue). Both spellings of the function therefore
    // share one node.
    cddtest::NodeView stored = cddtest::view(ddNegate(flipped));
    EXPECT_TRUE(stored.boolean);
    EXPECT_EQ(stored.children[0].child, x);
    EXPECT_EQ(stored.children[1].child, ddTrue);
    EXPECT_EQ(ddMakeBoolNode(first, ddNegate(x), ddFalse), flipped);
    EXPECT_EQ(ddMakeBoolNode(first, x, ddTrue), ddNegate(flipped));
}

TEST_F(CddPackage, DifferenceNodesAreMadeOnce) {
    start(3);
    CddInterval intervals[] = {{ddFalse, 4}, {ddTrue, 11}, {ddFalse, kInfinity}};
    ddref_t made = ddMakeDiffNode(0, intervals, 3);
    EXPECT_EQ(ddMakeDiffNode(0, intervals, 3), made);
    // The level is part of a node's identity, so the same intervals on another level give another
    // node.
    EXPECT_NE(ddMakeDiffNode(1, intervals, 3), made);
    // One interval is its child.
    EXPECT_EQ(ddMakeDiffNode(0, intervals + 1, 1), ddTrue);
    cddtest::NodeView seen = cddtest::view(made);
    ASSERT_EQ(seen.children.size(), 3u);
    EXPECT_EQ(seen.children[1].child, ddTrue);
    EXPECT_EQ(seen.children[1].upper, 11);
}

// Nodes holding pointers are sized with sizeof: a 16-byte header, 16-byte
// page header, 16-byte children pairs.
TEST_F(CddPackage, PagesHoldWholeNodesOfEachSize) {
    start(2);
    ddAddBooleans(1);
    CDDHandle boolean(ddMakeBoolNode(1, ddFalse, ddTrue));
    CDDHandle difference(below(0, 3));
    const std::size_t header = sizeof(cdd::PageHeader);
    for (const cddtest::ManagerCensus& entry : cddtest::census()) {
        // Width 0 stands for the boolean nodes, which hold two plain references; the other
        // managers hold pairs of child and upper bound.
        std::size_t nodeBytes = entry.width == 0 ? sizeof(cdd::Node) + 2 * sizeof(ddref_t)
                                                 : sizeof(cdd::Node) + entry.width * sizeof(CddInterval);
        EXPECT_EQ(entry.perPage, (65536 - header) / nodeBytes);
        EXPECT_EQ(entry.pages, 1);
        EXPECT_EQ(entry.total, static_cast<int>(entry.perPage));
    }
    // A boolean node takes 16 + 16 = 32 bytes and 65520 / 32 = 2047.5, so half a node is left
    // unused. A node of two intervals takes 16 + 32 = 48 bytes, and 65520 / 48 is exactly 1365.
    EXPECT_EQ(cddtest::census()[0].perPage, 2047u);
    EXPECT_EQ(cddtest::census()[1].perPage, 1365u);
    EXPECT_EQ(cdd::managerOf(cdd::nodeOf(difference))->width, 2u);
}

TEST_F(CddPackage, The1025thNodeOfATableRehashesIt) {
    start(2);
    std::vector<CDDHandle> held;
    // Consecutive raw bounds give 1024 different nodes on one level, which the table still takes
    // without a report.
    for (int bound = 0; bound < 1024; ++bound) held.emplace_back(below(0, bound));
    EXPECT_EQ(diagnostics(), "");
    // One key more splits the table. The reported maximum is four keys a bucket: 512 * 4 = 2048.
    held.emplace_back(below(0, 1024));
    EXPECT_EQ(diagnostics(), "Rehash #1: level 0 / 512 buckets / 1025 keys / 2048 max / 0.0s / 0.0s total\n");
    // Every node is still found after the split.
    for (int bound = 0; bound <= 1024; ++bound) EXPECT_EQ(below(0, bound), held[static_cast<std::size_t>(bound)].get());
    expectConsistentCounters();
}

TEST_F(CddPackage, AFullPageWithEnoughDeadNodesCollects) {
    start(2);
    std::vector<CDDHandle> held;
    // 1365 nodes of two intervals fill the first page to its last place, so the next new node has
    // to find room elsewhere.
    for (int bound = 0; bound < 1365; ++bound) held.emplace_back(below(0, bound));
    held.resize(965);  // 400 released: more than a fifth of 1365
    expectConsistentCounters();
    EXPECT_EQ(diagnostics(), "Rehash #1: level 0 / 512 buckets / 1025 keys / 2048 max / 0.0s / 0.0s total\n");
    // The bound must be a new one: a value below 1365 would find an existing node, perhaps a dead
    // one, and allocate nothing.
    held.emplace_back(below(0, 5000));
    EXPECT_EQ(diagnostics(), "Rehash #1: level 0 / 512 buckets / 1025 keys / 2048 max / 0.0s / 0.0s total\n"
                             "Garbage collection #1: 1365 nodes / 400 free / 0.0s / 0.0s total\n");
    cddtest::ManagerCensus pairs = cddtest::census()[1];
    EXPECT_EQ(pairs.pages, 1);
    // The collection frees the 400 dead nodes and the new node takes one of the places.
    EXPECT_EQ(pairs.free, 399);
    expectConsistentCounters();
}

TEST_F(CddPackage, AFullPageWithFewDeadNodesTakesANewPage) {
    start(2);
    std::vector<CDDHandle> held;
    for (int bound = 0; bound < 1365; ++bound) held.emplace_back(below(0, bound));
    held.resize(1365 - 273);  // exactly a fifth dead is not enough
    // 273 * 5 is 1365, so the dead share is not above a fifth. The dead nodes stay in the table
    // and the new node goes to a second page.
    held.emplace_back(below(0, 5000));
    EXPECT_EQ(cddtest::census()[1].pages, 2);
    EXPECT_EQ(cdd::thePackage.collections, 0);
    expectConsistentCounters();
}

TEST_F(CddPackage, ADeadNodeFoundAgainIsRevivedWithItsChildren) {
    start(3);
    ddref_t child = below(2, 3);
    CddInterval intervals[] = {{ddFalse, 1}, {child, 9}, {ddFalse, kInfinity}};
    ddref_t parent = ddMakeDiffNode(0, intervals, 3);
    ddRef(parent);
    EXPECT_EQ(cddtest::view(child).count, 1u);
    // The last release of the parent also gives back the count it holds on its child, which dies
    // with it.
    ddDeref(parent);
    EXPECT_TRUE(cddtest::view(parent).dead);
    EXPECT_TRUE(cddtest::view(child).dead);
    expectConsistentCounters();
    // The lookup finds the dead parent in the table. Reviving it must take the child's count
    // again, or the child could be freed under a living parent.
    EXPECT_EQ(ddMakeDiffNode(0, intervals, 3), parent);
    EXPECT_FALSE(cddtest::view(parent).dead);
    // The revived node is handed out like a fresh one: not dead, but without a count until the
    // caller takes one.
    EXPECT_EQ(cddtest::view(parent).count, 0u);
    EXPECT_FALSE(cddtest::view(child).dead);
    EXPECT_EQ(cddtest::view(child).count, 1u);
    expectConsistentCounters();
    // Found again while never counted, it is returned as it is: its child
    // keeps exactly the one count it holds.
    EXPECT_EQ(ddMakeDiffNode(0, intervals, 3), parent);
    EXPECT_EQ(cddtest::view(child).count, 1u);
}

TEST_F(CddPackage, ACollectionFreesNeverCountedNodesWithTheirChildren) {
    start(3);
    ddref_t child = below(2, 3);
    CddInterval intervals[] = {{ddFalse, 1}, {child, 9}, {ddFalse, kInfinity}};
    // The answer is dropped on purpose. The parent has no count itself, yet it holds one on its
    // child, so a collection must release that too before both can go.
    ddMakeDiffNode(0, intervals, 3);
    ddSetCollectHook(nullptr);
    cddtest::collectAll();
    CensusTotals left = censusTotals();
    EXPECT_EQ(left.tableNodes, 0);
    expectConsistentCounters();
}

TEST_F(CddPackage, AssignmentCountsTheNewNodeBeforeReleasingTheOld) {
    start(3);
    ddref_t child = below(2, 3);
    CddInterval intervals[] = {{ddFalse, 1}, {child, 9}, {ddFalse, kInfinity}};
    CDDHandle handle(ddMakeDiffNode(0, intervals, 3));
    cddtest::setCollectOnAllocate(true);
    // The child is held only by the handle's node.
    handle.reset(cddtest::view(handle).children[1].child);
    EXPECT_EQ(handle.get(), child);
    EXPECT_EQ(cddtest::view(handle).count, 1u);
    EXPECT_FALSE(cddtest::view(handle).dead);
    // The same through copy assignment, and assignment to itself.
    CDDHandle parent(ddMakeDiffNode(0, intervals, 3));
    CDDHandle& same = parent;
    parent = same;
    // From here the child is held by parent's node alone.
    handle = CDDHandle();
    {
        // The child's count runs 2 with this handle and 1 after the manual release. The assignment
        // raises it to 2 and the dying parent lowers it to 1. The ddRef then restores the count
        // that onlyChild gives back at the end of the block, leaving 1.
        CDDHandle onlyChild(cddtest::view(parent).children[1].child);
        ddDeref(child);  // leave the parent's count as the child's only one
        parent = onlyChild;
        ddRef(child);
    }
    EXPECT_EQ(parent.get(), child);
    EXPECT_EQ(cddtest::view(child).count, 1u);
    below(1, 4);  // allocates, so collects
    // The same reference shows that the child was still in the table after that collection.
    EXPECT_EQ(below(2, 3), child);
    expectConsistentCounters();
}

TEST_F(CddPackage, NullAndLateHandlesDoNothing) {
    start(2);
    CDDHandle null;
    CDDHandle copy(null);
    CDDHandle assigned(below(0, 3));
    assigned = null;
    copy = assigned;
    EXPECT_EQ(copy.get(), ddNull);
    {
        CDDHandle moved(std::move(copy));
        EXPECT_EQ(moved.get(), ddNull);
    }
    // Releasing ddNull succeeds without a report, unlike releasing a real node without a count,
    // which answers -4.
    EXPECT_EQ(ddDeref(ddNull), 0);
    // Held through a pointer so that the handle can be destroyed after ddDone.
    auto late = std::make_unique<CDDHandle>(below(0, 5));
    ddDone();
    late.reset();  // released after the pages are gone: touches nothing
    ddRef(ddTrue);
    EXPECT_EQ(diagnostics(), "");
}

}  // namespace
}  // namespace zones::test
