// The difference of a zone and a union of zones: the pieces cover exactly
// the difference, are disjoint, closed and non-empty, come in a fixed
// order, and no node is lost when the pool runs dry at any point.

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "MatrixFixture.h"
#include "RandomZones.h"
#include "ReferenceZone.h"
#include "ValuationGrid.h"
#include "ZoneAssertions.h"
#include "zones/BoundOverflow.h"
#include "zones/Federation.h"
#include "zones/MinGraph.h"

namespace zones {
namespace {

using test::Matrix;
using test::RandomZones;
using test::sameZone;
using test::ValuationGrid;

constexpr raw_t le(int32_t c) { return nonStrictBound(c); }
constexpr raw_t lt(int32_t c) { return strictBound(c); }

// A pool that checks at the end that every node taken from the system is
// back on its free list, then frees them.
class CountedPool {
public:
    explicit CountedPool(int dim) : pool(fedPoolMake(dim)) {}
    ~CountedPool() {
        EXPECT_EQ(freeNodes(), pool.allocated) << "nodes lost";
        fedPoolClear(&pool);
    }

    std::size_t freeNodes() const {
        std::size_t count = 0;
        for (const fednode_t* node = pool.free; node != nullptr; node = node->next) ++count;
        return count;
    }

    fedpool_t pool;
};

// The subtrahends as a node chain, in the given order, from their own pool.
class ZoneList {
public:
    ZoneList(const std::vector<Matrix>& zones, int dim) : pool_(fedPoolMake(dim)) {
        fednode_t** tail = &head_;
        for (const Matrix& zone : zones) {
            int ok = 1;
            *tail = fedNewNode(zone.data(), dim, &ok, &pool_);
            tail = &(*tail)->next;
        }
    }
    ~ZoneList() {
        fedPoolRelease(&pool_, head_);
        fedPoolClear(&pool_);
    }
    const fednode_t* head() const { return head_; }

private:
    fedpool_t pool_;
    fednode_t* head_ = nullptr;
};

std::vector<Matrix> piecesOf(const fednode_t* result, int dim) {
    std::vector<Matrix> pieces;
    for (const fednode_t* node = result; node != nullptr; node = node->next) {
        Matrix piece(dim);
        piece.entries.assign(fedMatrix(node), fedMatrix(node) + dim * dim);
        pieces.push_back(piece);
    }
    return pieces;
}

bool disjoint(const Matrix& a, const Matrix& b) {
    Matrix meet = a;
    return !dbmIntersect(meet.data(), b.data(), a.dim);
}

// Every property of d minus the union of `list`, checked on the matrices
// and on the valuation grid.
void expectDifference(const Matrix& d, const std::vector<Matrix>& list, const std::vector<Matrix>& pieces,
                      const ValuationGrid& grid) {
    for (std::size_t p = 0; p < pieces.size(); ++p) {
        const Matrix& piece = pieces[p];
        Matrix closed = piece;
        EXPECT_TRUE(dbmClose(closed.data(), d.dim) && piece(0, 0) == kLeZero) << "piece " << p << " empty";
        EXPECT_TRUE(sameZone(closed, piece)) << "piece " << p << " not closed";
        const relation_t inside = dbmRelation(piece.data(), d.data(), d.dim);
        EXPECT_TRUE(inside == Subset || inside == Equal) << "piece " << p << " leaves the zone";
        for (const Matrix& e : list) EXPECT_TRUE(disjoint(piece, e)) << "piece " << p << " meets a subtrahend";
        for (std::size_t q = p + 1; q < pieces.size(); ++q)
            EXPECT_TRUE(disjoint(piece, pieces[q])) << "pieces " << p << " and " << q << " meet";
    }
    const auto in = [&grid](const Matrix& zone) {
        return ValuationGrid::in(test::RefZone::fromRaw(zone.data(), zone.dim), grid.scale());
    };
    std::vector<test::ValuationTest> subtrahends;
    for (const Matrix& e : list) subtrahends.push_back(in(e));
    std::vector<test::ValuationTest> parts;
    for (const Matrix& piece : pieces) parts.push_back(in(piece));
    const test::ValuationTest inZone = in(d);
    int wrong = 0;
    grid.forEachPoint([&](const test::Valuation& point) {
        bool inDifference = inZone(point);
        for (const auto& e : subtrahends) inDifference = inDifference && !e(point);
        int covering = 0;
        for (const auto& part : parts) covering += part(point) ? 1 : 0;
        if (covering != (inDifference ? 1 : 0)) ++wrong;
    });
    EXPECT_EQ(wrong, 0) << "grid points covered wrongly";
}

// A subtrahend for d: unrelated, or d itself tightened or loosened, so that
// containment and overlap both come up.
Matrix subtrahendFor(RandomZones& random, const Matrix& d) {
    const int dim = d.dim;
    Matrix e = d;
    switch (random.uniform(0, 3)) {
    case 0: return random.zone(dim, test::Constants::Small, random.uniform(1, 2 * dim));
    case 1: dbmUp(e.data(), dim); return e;
    case 2: dbmFreeClock(e.data(), dim, random.uniform(1, dim - 1)); return e;
    default: break;
    }
    const int i = random.uniform(0, dim - 1);
    const int j = random.uniform(0, dim - 1);
    if (i != j) dbmConstrain(e.data(), dim, i, j, random.bound(i, j, test::Constants::Small));
    return e;
}

TEST(Federation, RandomDifferencesCoverExactlyWhatTheListLeaves) {
    for (int clocks = 1; clocks <= 3; ++clocks) {
        const int largest = clocks == 3 ? 2 : 3;
        RandomZones random(40 + clocks, largest);
        const ValuationGrid grid(clocks, largest);
        const int dim = clocks + 1;
        CountedPool pool(dim);
        for (int round = 0; round < (clocks == 3 ? 25 : 60); ++round) {
            const Matrix d = random.zone(dim, test::Constants::Small, random.uniform(0, 2 * dim));
            std::vector<Matrix> list;
            const int members = random.uniform(0, 3);
            for (int m = 0; m < members; ++m) list.push_back(subtrahendFor(random, d));
            SCOPED_TRACE(::testing::Message() << clocks << " clocks, round " << round);
            const ZoneList chain(list, dim);
            int ok = -1;
            fednode_t* result = dbmMinusFed(d.data(), chain.head(), dim, &ok, &pool.pool);
            EXPECT_EQ(ok, 1);
            expectDifference(d, list, piecesOf(result, dim), grid);
            fedPoolRelease(&pool.pool, result);
        }
    }
}

// A zone and one to three subtrahends whose constants crowd the ends of the
// range, as the differential of the zone tests makes them.
struct EdgeShape {
    test::RefZone d;
    std::vector<test::RefZone> list;
    std::vector<Matrix> matrices;
};

EdgeShape edgeShape(int dim, uint32_t seed) {
    test::CaseRandom random(seed);
    EdgeShape shape{test::randomZone(random, dim, test::kEdgeRange), {}, {}};
    for (int m = random.between(1, 3); m > 0; --m) {
        shape.list.push_back(test::randomZone(random, dim, test::kEdgeRange));
        Matrix e(dim);
        e.entries = shape.list.back().toRaw();
        shape.matrices.push_back(e);
    }
    return shape;
}

// The difference as the library forms it, in exact 64-bit arithmetic: each
// member is cut along a subtrahend's minimal graph in the order of its
// positions, a cut giving the piece outside the constraint while the
// remainder goes on inside it. `fits` says whether every zone the library
// must hold fits a word: every piece, and every remainder that a later cut
// or its own return (when it lies outside the subtrahend) needs. The
// remainder after the last cut is dropped, so its bounds do not matter.
struct ExactDifference {
    std::vector<test::RefZone> pieces;
    bool fits = true;
    // Some remainder dropped after its last cut has a bound beyond the word.
    bool droppedBeyondWord = false;
};

test::RefBound negation(const test::RefBound& bound) { return {true, -bound.constant, !bound.strict}; }

bool contradict(const test::RefBound& bound, const test::RefBound& opposite) {
    return bound.plus(opposite).tighterThan(test::RefBound::lessEqual(0));
}

// The positions of the minimal graph of `other`, in the order the library
// visits them.
std::vector<std::pair<int, int>> graphOf(const Matrix& other) {
    uint32_t bits[kMaxBitMatrixWords];
    dbmMinimalGraph(other.data(), other.dim, bits);
    std::vector<std::pair<int, int>> edges;
    for (int position = 0; position < other.dim * other.dim; ++position)
        if ((bits[position / 32] >> (position % 32)) & 1u) edges.push_back({position / other.dim, position % other.dim});
    return edges;
}

void cutExactly(const test::RefZone& member, const test::RefZone& other, const std::vector<std::pair<int, int>>& graph,
                ExactDifference& out) {
    test::RefZone remainder = member;
    bool cutBefore = false;
    for (const auto& [r, c] : graph) {
        const test::RefBound& bound = other.at(r, c);
        if (!bound.tighterThan(remainder.at(r, c))) continue;
        // A later cut reads the remainder the last one left.
        if (cutBefore) out.fits = out.fits && remainder.fitsWord();
        if (contradict(bound, remainder.at(c, r))) {
            out.pieces.push_back(remainder);
            out.fits = out.fits && remainder.fitsWord();
            return;
        }
        test::RefZone piece = remainder;
        piece.add(c, r, negation(bound));
        piece.close();
        out.fits = out.fits && piece.fitsWord();
        out.pieces.push_back(piece);
        remainder.add(r, c, bound);
        remainder.close();
        cutBefore = true;
    }
    out.droppedBeyondWord = out.droppedBeyondWord || !remainder.fitsWord();
}

ExactDifference exactDifference(const EdgeShape& shape) {
    const int dim = shape.d.dim();
    ExactDifference result;
    result.pieces.push_back(shape.d);
    for (std::size_t m = 0; m < shape.list.size() && result.fits && !result.pieces.empty(); ++m) {
        const test::RefZone& other = shape.list[m];
        const std::vector<std::pair<int, int>> graph = graphOf(shape.matrices[m]);
        ExactDifference next;
        for (const test::RefZone& member : result.pieces) {
            // The first subtrahend is tested against the zone by the
            // library's intersection test, later ones against each member
            // by their graph alone.
            const bool apart = m == 0 ? !dbmHaveIntersection(member.toRaw().data(), shape.matrices[m].data(), dim)
                                      : std::any_of(graph.begin(), graph.end(), [&](const std::pair<int, int>& e) {
                                            return contradict(other.at(e.first, e.second), member.at(e.second, e.first));
                                        });
            if (apart)
                next.pieces.push_back(member);
            else
                cutExactly(member, other, graph, next);
        }
        next.fits = next.fits && result.fits;
        next.droppedBeyondWord = next.droppedBeyondWord || result.droppedBeyondWord;
        result = std::move(next);
    }
    return result;
}

std::vector<std::vector<raw_t>> sortedRaw(const std::vector<test::RefZone>& zones) {
    std::vector<std::vector<raw_t>> raw;
    for (const test::RefZone& zone : zones) raw.push_back(zone.toRaw());
    std::sort(raw.begin(), raw.end());
    return raw;
}

// With constants near the ends of the range a cut can need a bound no word
// holds. Against the exact difference: the library refuses (BoundOverflow,
// every node back in the pool) exactly the differences where a zone it must
// hold leaves the word, and otherwise answers the exact pieces, each closed,
// inside the zone and outside every subtrahend and every other piece. A
// remainder that is dropped after the last cut, however far its bounds
// reach, refuses nothing.
TEST(Federation, DifferencesAtTheEdgeOfTheRangeAreExactOrOverflow) {
    using test::RefZone;
    const auto meet = [](const RefZone& a, const RefZone& b) {
        RefZone both = a;
        for (int i = 0; i < a.dim(); ++i)
            for (int j = 0; j < a.dim(); ++j) both.add(i, j, b.at(i, j));
        return both.close();
    };
    int refused = 0;
    int answered = 0;
    int droppedBeyondWord = 0;
    for (int clocks = 2; clocks <= 8; clocks += 3) {
        const int dim = clocks + 1;
        CountedPool pool(dim);
        for (uint32_t seed = 0; seed < 300; ++seed) {
            SCOPED_TRACE(::testing::Message() << clocks << " clocks, seed " << seed);
            const EdgeShape shape = edgeShape(dim, 9000 + 100 * clocks + seed);
            const ExactDifference exact = exactDifference(shape);
            const ZoneList chain(shape.matrices, dim);
            int ok = -1;
            fednode_t* result = nullptr;
            try {
                result = dbmMinusFed(shape.d.toRaw().data(), chain.head(), dim, &ok, &pool.pool);
            } catch (const BoundOverflow&) {
                ++refused;
                EXPECT_FALSE(exact.fits) << "refused, though every zone of the difference fits a word";
                continue;
            }
            ++answered;
            if (exact.droppedBeyondWord) ++droppedBeyondWord;
            EXPECT_EQ(ok, 1);
            std::vector<RefZone> pieces;
            for (const Matrix& piece : piecesOf(result, dim)) pieces.push_back(RefZone::fromRaw(piece.data(), dim));
            fedPoolRelease(&pool.pool, result);
            ASSERT_TRUE(exact.fits) << "answered, though a zone of the difference leaves the word";
            EXPECT_EQ(sortedRaw(pieces), sortedRaw(exact.pieces));
            for (std::size_t p = 0; p < pieces.size(); ++p) {
                RefZone closed = pieces[p];
                EXPECT_TRUE(closed.close() && closed.equalsRaw(pieces[p].toRaw().data())) << "piece " << p;
                EXPECT_TRUE(shape.d.includes(pieces[p])) << "piece " << p << " leaves the zone";
                for (const RefZone& e : shape.list) EXPECT_FALSE(meet(pieces[p], e)) << "piece " << p << " meets a subtrahend";
                for (std::size_t q = p + 1; q < pieces.size(); ++q)
                    EXPECT_FALSE(meet(pieces[p], pieces[q])) << "pieces " << p << " and " << q << " meet";
            }
        }
    }
    EXPECT_GT(refused, 0) << "no cut reached past the word";
    EXPECT_GT(answered, refused);
    EXPECT_GT(droppedBeyondWord, 0) << "no shape drops a remainder that leaves the word";
}

TEST(Federation, FixedDifferences) {
    CountedPool pool(3);
    const Matrix box10 = Matrix::closedFrom(3, {{1, 0, le(10)}, {2, 0, le(10)}});
    const Matrix box4 = Matrix::closedFrom(3, {{1, 0, le(4)}, {2, 0, le(4)}});
    const Matrix far = Matrix::closedFrom(3, {{0, 1, lt(-20)}});
    int ok = -1;

    const ZoneList none({}, 3);
    fednode_t* copy = dbmMinusFed(box10.data(), none.head(), 3, &ok, &pool.pool);
    ASSERT_EQ(piecesOf(copy, 3).size(), 1u);
    EXPECT_TRUE(sameZone(piecesOf(copy, 3)[0], box10));
    EXPECT_EQ(ok, 1);
    fedPoolRelease(&pool.pool, copy);

    const ZoneList covering({Matrix(3)}, 3);
    EXPECT_EQ(dbmMinusFed(box10.data(), covering.head(), 3, &ok, &pool.pool), nullptr);
    EXPECT_EQ(ok, 1);

    const ZoneList disjointOne({far}, 3);
    fednode_t* untouched = dbmMinusFed(box10.data(), disjointOne.head(), 3, &ok, &pool.pool);
    ASSERT_EQ(piecesOf(untouched, 3).size(), 1u);
    EXPECT_TRUE(sameZone(piecesOf(untouched, 3)[0], box10));
    fedPoolRelease(&pool.pool, untouched);

    // Two pieces; the one cut by x1 <= 4, E's constraint of lower index,
    // comes last.
    const ZoneList smallBox({box4}, 3);
    fednode_t* split = dbmMinusFed(box10.data(), smallBox.head(), 3, &ok, &pool.pool);
    const std::vector<Matrix> pieces = piecesOf(split, 3);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_TRUE(sameZone(pieces[0], Matrix::closedFrom(3, {{1, 0, le(4)}, {2, 0, le(10)}, {0, 2, lt(-4)}})));
    EXPECT_TRUE(sameZone(pieces[1], Matrix::closedFrom(3, {{1, 0, le(10)}, {0, 1, lt(-4)}, {2, 0, le(10)}})));
    fedPoolRelease(&pool.pool, split);
}

TEST(Federation, OneClockDifferenceIsTheUpperPart) {
    CountedPool pool(2);
    const Matrix upTo10 = Matrix::closedFrom(2, {{1, 0, le(10)}});
    const ZoneList upTo4({Matrix::closedFrom(2, {{1, 0, le(4)}})}, 2);
    int ok = -1;
    fednode_t* result = dbmMinusFed(upTo10.data(), upTo4.head(), 2, &ok, &pool.pool);
    const std::vector<Matrix> pieces = piecesOf(result, 2);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_TRUE(sameZone(pieces[0], Matrix::closedFrom(2, {{1, 0, le(10)}, {0, 1, lt(-4)}})));
    EXPECT_EQ(ok, 1);
    fedPoolRelease(&pool.pool, result);
}

// Runs d minus list with a pool that may take `limit` nodes from the
// system (-1: any number). Returns ok and sets *taken to the nodes taken;
// the pool checks that all of them came back.
int subtract(const Matrix& d, const ZoneList& list, int64_t limit, std::size_t* taken) {
    CountedPool pool(d.dim);
    pool.pool.allocationsLeft = limit;
    int ok = -1;
    fednode_t* result = dbmMinusFed(d.data(), list.head(), d.dim, &ok, &pool.pool);
    if (ok == 0) {
        EXPECT_EQ(result, nullptr);
    }
    fedPoolRelease(&pool.pool, result);
    *taken = pool.pool.allocated;
    return ok;
}

TEST(Federation, PoolRunningDryAtAnyNodeLosesNone) {
    RandomZones random(50, 3);
    for (int round = 0; round < 30; ++round) {
        const int dim = random.uniform(3, 4);
        const Matrix d = random.zone(dim, test::Constants::Small, random.uniform(0, 2 * dim));
        std::vector<Matrix> list;
        for (int m = random.uniform(1, 3); m > 0; --m) list.push_back(subtrahendFor(random, d));
        const ZoneList chain(list, dim);
        SCOPED_TRACE(::testing::Message() << "round " << round);
        std::size_t needed = 0;
        ASSERT_EQ(subtract(d, chain, -1, &needed), 1);
        for (std::size_t limit = 0; limit < needed; ++limit) {
            std::size_t taken = 0;
            EXPECT_EQ(subtract(d, chain, static_cast<int64_t>(limit), &taken), 0) << "limit " << limit;
            EXPECT_EQ(taken, limit);
        }
        std::size_t taken = 0;
        EXPECT_EQ(subtract(d, chain, static_cast<int64_t>(needed), &taken), 1);
    }
}

TEST(Federation, LargestDimensionSplitsWholeMatrices) {
    const int dim = kMaxDimension;
    RandomZones random(60);
    const Matrix d = random.zone(dim, test::Constants::Small, 40);
    // E: d cut by whichever of a few bounds keep it non-empty.
    Matrix e = d;
    for (const constraint_t& cut : {constraint_t{0, 7, lt(-3)}, constraint_t{3, 0, le(30)},
                                    constraint_t{200, 100, le(1)}, constraint_t{1, 0, le(2)}}) {
        Matrix trial = e;
        if (dbmConstrain(trial.data(), dim, cut.i, cut.j, cut.bound)) e = trial;
    }
    ASSERT_FALSE(e == d);
    CountedPool pool(dim);
    const ZoneList list({e}, dim);
    int ok = -1;
    fednode_t* result = dbmMinusFed(d.data(), list.head(), dim, &ok, &pool.pool);
    EXPECT_EQ(ok, 1);
    const std::vector<Matrix> pieces = piecesOf(result, dim);
    EXPECT_FALSE(pieces.empty());
    for (const Matrix& piece : pieces) {
        const relation_t inside = dbmRelation(piece.data(), d.data(), dim);
        EXPECT_TRUE(inside == Subset || inside == Equal);
        EXPECT_TRUE(disjoint(piece, e));
    }
    fedPoolRelease(&pool.pool, result);
}

}  // namespace
}  // namespace zones
