#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "StateSetFixture.h"
#include "model/fixtures/ModelTest.h"
#include "search/sets/SharedStateSet.h"
#include "search/sets/StateSet.h"

using namespace model;

// Every state set on one seeded random sequence of operations: the sets
// must agree with each other in every answer, and with a naive reference
// (a plain list of stored states compared with dbmRelation and the cost
// rules) in what they store and what they contain. With two clocks and
// more, the compact sets keep the entries of a discrete part in groups;
// with seventeen, groups of the row-sum summary, which must rule out no
// stored zone that the plain list relates to the new one in either
// direction.

namespace {

using search::StateKey;
using statesettest::Discrete;
using statesettest::SetKind;
using statesettest::StateSetWorld;

// Two discrete parts whose state hashes collide, and a third.
const Discrete kDiscreteParts[] = {{0, 0, 18, 260}, {0, 0, 19, 261}, {1, 0, 0, 0}};

// What a stored state is made of, as the sets give it back.
using Stored = std::tuple<int, int, int, int, std::vector<zones::raw_t>, int, int, int>;

Stored storedOf(const GlobalState& state) {
    return {state.location(0)->localIndex(), state.location(1)->localIndex(), state.integers()[0],
            state.integers()[1], statesettest::boundsOf(state), state.metas()[0],
            state.traceIndex(), state.storeFlag()};
}

// The store flag of the reference's entry that one of several entries
// covering a kept state holds: the sets keep the first they meet.
constexpr int kEitherFlag = -1;

int& flagOf(Stored& state) { return std::get<7>(state); }
int flagOf(const Stored& state) { return std::get<7>(state); }

// The state as the sets give it back but for its store flag.
Stored withoutFlag(Stored state) {
    flagOf(state) = 0;
    return state;
}

bool sameDiscrete(const Stored& left, const Stored& right) {
    return std::get<0>(left) == std::get<0>(right) && std::get<1>(left) == std::get<1>(right) &&
           std::get<2>(left) == std::get<2>(right) && std::get<3>(left) == std::get<3>(right);
}

class Reference {
public:
    Reference(int dim, bool costs) : dim_(dim), costs_(costs) {}

    bool contains(const Stored& state) const {
        return std::any_of(entries_.begin(), entries_.end(), [&](const Stored& entry) { return covers(entry, state); });
    }

    // True when stored. The entry that covers or stores a kept state (store
    // flag 1) is kept, as is one that takes the place of a kept entry; of
    // several entries covering a kept state, the reference cannot tell which
    // the sets meet first.
    bool insert(Stored state) {
        for (const Stored& entry : entries_)
            if (sameDiscrete(entry, state)) ++seen_[relationOf(state, entry)];
        if (contains(state)) {
            if (flagOf(state) == 0) return false;
            const auto covering = std::count_if(entries_.begin(), entries_.end(),
                                                [&](const Stored& entry) { return covers(entry, state); });
            for (Stored& entry : entries_)
                if (covers(entry, state) && flagOf(entry) != 1) flagOf(entry) = covering == 1 ? 1 : kEitherFlag;
            return false;
        }
        std::erase_if(entries_, [&](const Stored& entry) {
            if (!sameDiscrete(entry, state)) return false;
            zones::relation_t relation = relationOf(state, entry);
            if ((relation != zones::Superset && relation != zones::Equal) || cost(entry) < cost(state)) return false;
            if (flagOf(entry) == 1 || (flagOf(entry) == kEitherFlag && flagOf(state) == 0))
                flagOf(state) = flagOf(entry);
            return true;
        });
        entries_.push_back(state);
        return true;
    }

    // Whether the set's entries, sorted, are the reference's, with either
    // store flag where the reference cannot tell which.
    void expectStored(std::vector<Stored> entries) const {
        std::sort(entries.begin(), entries.end());
        std::vector<Stored> expected = sorted();
        for (size_t k = 0; k < expected.size() && k < entries.size(); ++k)
            if (flagOf(expected[k]) == kEitherFlag) flagOf(expected[k]) = flagOf(entries[k]);
        EXPECT_EQ(entries, expected) << "the stored set differs from the reference";
    }

    // Drops the entry with this discrete part and zone.
    void erase(const Stored& state) {
        std::erase_if(entries_, [&](const Stored& entry) {
            return sameDiscrete(entry, state) && std::get<4>(entry) == std::get<4>(state);
        });
    }

    void keepOnly(const std::vector<Stored>& kept) {
        std::erase_if(entries_, [&](const Stored& entry) {
            return std::none_of(kept.begin(), kept.end(), [&](const Stored& keep) {
                return sameDiscrete(entry, keep) && std::get<4>(entry) == std::get<4>(keep);
            });
        });
    }

    std::vector<Stored> sorted() const {
        std::vector<Stored> all = entries_;
        std::sort(all.begin(), all.end());
        return all;
    }

    int cost(const Stored& state) const { return costs_ ? std::get<5>(state) : 0; }
    bool covers(const Stored& entry, const Stored& state) const {
        if (!sameDiscrete(entry, state)) return false;
        const zones::relation_t relation = relationOf(state, entry);
        return (relation == zones::Subset || relation == zones::Equal) && cost(state) >= cost(entry);
    }
    // How often an insertion met a stored zone of its discrete part in each
    // relation.
    int seen(zones::relation_t relation) const { return seen_[relation]; }
    zones::relation_t relationOf(const Stored& left, const Stored& right) const {
        return zones::dbmRelation(std::get<4>(left).data(), std::get<4>(right).data(), dim_);
    }

private:
    int dim_;
    bool costs_;
    std::vector<Stored> entries_;
    int seen_[4] = {};
};

// A key handed out by every set for one inserted state.
struct Handed {
    std::vector<StateKey> keys;
    Stored state;
};

class Differential {
public:
    Differential(StateSetWorld& world, const std::vector<SetKind>& kinds, bool costs, unsigned seed)
        : world_(world), reference_(world.dimension(), costs), random_(seed) {
        for (const SetKind& kind : kinds) {
            sets_.push_back(world.configured(kind));
            names_.push_back(kind.name);
        }
    }

    void run(int steps) {
        for (int step = 0; step < steps && !::testing::Test::HasFatalFailure(); ++step) {
            SCOPED_TRACE(testing::Message() << "step " << step);
            int choice = static_cast<int>(random_() % 100);
            if (choice < 45) {
                insert();
            } else if (choice < 60) {
                contains();
            } else if (choice < 66) {
                removeAKey();
            } else if (choice < 74) {
                releaseAKey();
            } else if (choice < 77) {
                purge();
            } else {
                compareStored();
            }
            checkKeys();
            for (const auto& set : sets_) mostGroups_ = std::max(mostGroups_, set->groupCount());
        }
        compareStored();
    }

    // The most groups of one discrete part's entries any set held.
    int mostGroups() const { return mostGroups_; }
    const Reference& reference() const { return reference_; }

    // Releases every key and purges: what is left is marked; then every
    // entry is removed through the enumeration and nothing may remain.
    void finish() {
        for (Handed& handed : handed_)
            for (size_t set = 0; set < sets_.size(); ++set) sets_[set]->release(handed.keys[set]);
        handed_.clear();
        for (auto& set : sets_) {
            set->purge();
            std::vector<StateKey> left = statesettest::enumerateAll(*set);
            EXPECT_EQ(set->liveEntries(), set->size());
            EXPECT_EQ(set->size(), static_cast<int>(left.size()));
            for (StateKey key : left) {
                EXPECT_TRUE(set->isMarked(key));
                set->remove(key);
            }
            EXPECT_EQ(set->size(), 0);
            EXPECT_EQ(set->liveEntries(), 0);
            if (auto* shared = dynamic_cast<search::SharedStateSet*>(set.get())) {
                EXPECT_EQ(shared->internedParts(), 0);
            }
        }
    }

private:
    GlobalState* randomState() {
        const Discrete& discrete = kDiscreteParts[random_() % 3];
        const int clocks = world_.dimension() - 1;
        if (clocks > 4) return wideState(discrete, clocks);
        for (;;) {
            // A box with small corners, sometimes open above, sometimes cut
            // by a difference: zones that often contain one another, and
            // often do not.
            std::vector<zones::constraint_t> constraints;
            const unsigned range = 12 / static_cast<unsigned>(clocks);
            for (int clock = 1; clock <= clocks; ++clock) {
                int low = static_cast<int>(random_() % range);
                constraints.push_back(statesettest::le(0, clock, -low));
                if (random_() % 8 != 0) {
                    int high = low + static_cast<int>(random_() % range);
                    constraints.push_back({clock, 0, random_() % 4 == 0 ? zones::strictBound(high + 1)
                                                                        : zones::nonStrictBound(high)});
                }
            }
            if (clocks > 1 && random_() % 3 == 0) {
                int i = 1 + static_cast<int>(random_() % clocks);
                int j = 1 + static_cast<int>(random_() % clocks);
                if (i != j) constraints.push_back(statesettest::le(i, j, static_cast<int>(random_() % 4) - 1));
            }
            if (GlobalState* state = stateOf(discrete, constraints)) return state;
        }
    }

    // A state of the discrete part with the zone of the constraints and
    // random meta value, trace index and store flag; null when the zone is
    // empty.
    GlobalState* stateOf(const Discrete& discrete, const std::vector<zones::constraint_t>& constraints) {
        GlobalState* state = world_.state({discrete.p, discrete.q, discrete.a, discrete.b});
        if (!fixtures::setZone(*state, constraints)) {
            world_.drop(state);
            return nullptr;
        }
        state->metas()[0] = static_cast<int>(random_() % 3);
        state->setTraceIndex(static_cast<int>(random_() % 1000));
        state->setStoreFlag(static_cast<int>(random_() % 2));
        return state;
    }

    // Many clocks in one box but for two of them, each somewhere in a small
    // range of its own and sometimes tied to a neighbour: zones that meet
    // each other in every relation, and whose differences lie in a few
    // rows, as those of a model with many clocks do.
    GlobalState* wideState(const Discrete& discrete, int clocks) {
        for (;;) {
            std::vector<zones::constraint_t> constraints;
            const int first = 1 + static_cast<int>(random_() % clocks);
            const int second = 1 + static_cast<int>(random_() % clocks);
            for (int clock = 1; clock <= clocks; ++clock) {
                int low = 2;
                int high = 6;
                if (clock == first || clock == second) {
                    low = static_cast<int>(random_() % 3);
                    high = 4 + static_cast<int>(random_() % 4);
                }
                constraints.push_back(statesettest::le(0, clock, -low));
                constraints.push_back(statesettest::le(clock, 0, high));
            }
            if (random_() % 4 == 0) constraints.push_back(statesettest::le(first, first % clocks + 1, 0));
            if (GlobalState* state = stateOf(discrete, constraints)) return state;
        }
    }

    void insert() {
        GlobalState* state = randomState();
        const Stored before = storedOf(*state);
        const bool lock = random_() % 2 == 0;
        const bool mark = random_() % 5 == 0;
        const bool expectStored = reference_.insert(before);
        // The keys whose entries the new state replaces: exactly one of them
        // must then lead to the new entry, and the new entry is not handed
        // out again.
        std::vector<size_t> displaced;
        std::vector<bool> wasForwarded;
        for (size_t index = 0; index < handed_.size(); ++index) {
            const StateKey key = handed_[index].keys[0];
            wasForwarded.push_back(sets_[0]->isForwarded(key));
            if (!sets_[0]->isStored(key)) continue;
            const Stored live = got(0, key);
            if (!sameDiscrete(live, before)) continue;
            const zones::relation_t relation = reference_.relationOf(before, live);
            if ((relation == zones::Superset || relation == zones::Equal) &&
                reference_.cost(live) >= reference_.cost(before) && expectStored)
                displaced.push_back(index);
        }
        Handed handed{{}, before};
        std::vector<int> results;
        for (auto& set : sets_) {
            StateKey key = nullptr;
            results.push_back(set->insert(state, lock, &key, mark));
            EXPECT_EQ(storedOf(*state), before) << "insert changed the state";
            handed.keys.push_back(key);
        }
        const int first = results[0];
        if (std::any_of(results.begin(), results.end(), [&](int result) { return result != first; })) {
            // The keys of sets that disagree lead to different entries, or
            // to none: no later step can compare them. The test ends here.
            std::ostringstream answers;
            for (size_t set = 0; set < sets_.size(); ++set) {
                answers << "\n  " << names_[set] << ": " << results[set];
                if (lock && handed.keys[set] != nullptr) sets_[set]->release(handed.keys[set]);
            }
            world_.drop(state);
            FAIL() << "sets disagree on insert (the reference " << (expectStored ? "stores it" : "holds it already")
                   << "):" << answers.str();
        }
        EXPECT_EQ(first != search::InsertCovered, expectStored);
        if (!displaced.empty()) {
            EXPECT_EQ(first, search::InsertStored);
            int forwarded = 0;
            for (size_t index : displaced) {
                const StateKey key = handed_[index].keys[0];
                // A key forwarded before stays so; this insertion forwards
                // only the key it hands its entry to.
                if (wasForwarded[index]) {
                    EXPECT_TRUE(sets_[0]->isForwarded(key));
                } else {
                    EXPECT_EQ(sets_[0]->isForwarded(key), sets_[0]->isStored(key));
                }
                if (!sets_[0]->isStored(key)) continue;
                ++forwarded;
                // The new entry keeps what the replaced ones kept.
                EXPECT_EQ(withoutFlag(got(0, key)), withoutFlag(before));
            }
            EXPECT_EQ(forwarded, 1);
        }
        if (first == search::InsertStoredLocked) handed_.push_back(handed);
        world_.drop(state);
    }

    void contains() {
        GlobalState* state = randomState();
        const bool expected = reference_.contains(storedOf(*state));
        for (auto& set : sets_) EXPECT_EQ(set->contains(state), expected);
        world_.drop(state);
    }

    size_t randomKey() { return random_() % handed_.size(); }

    void removeAKey() {
        if (handed_.empty()) return;
        Handed& handed = handed_[randomKey()];
        if (sets_[0]->isStored(handed.keys[0])) reference_.erase(got(0, handed.keys[0]));
        for (size_t set = 0; set < sets_.size(); ++set) sets_[set]->remove(handed.keys[set]);
    }

    void releaseAKey() {
        if (handed_.empty()) return;
        size_t index = randomKey();
        for (size_t set = 0; set < sets_.size(); ++set) sets_[set]->release(handed_[index].keys[set]);
        handed_.erase(handed_.begin() + static_cast<long>(index));
    }

    void purge() {
        // Which entries are locked or marked is read from the first set;
        // the others must then agree with it.
        std::vector<Stored> kept;
        for (StateKey key : statesettest::enumerateAll(*sets_[0]))
            if (sets_[0]->isMarked(key)) kept.push_back(got(0, key));
        for (const Handed& handed : handed_)
            if (sets_[0]->isStored(handed.keys[0])) kept.push_back(got(0, handed.keys[0]));
        reference_.keepOnly(kept);
        for (auto& set : sets_) set->purge();
        compareStored();
    }

    Stored got(size_t set, StateKey key) {
        GlobalState* into = world_.blank();
        sets_[set]->get(key, into);
        Stored stored = storedOf(*into);
        world_.drop(into);
        return stored;
    }

    void compareStored() {
        std::vector<Stored> first;
        for (size_t set = 0; set < sets_.size(); ++set) {
            std::vector<Stored> entries;
            for (StateKey key : statesettest::enumerateAll(*sets_[set])) entries.push_back(got(set, key));
            EXPECT_EQ(sets_[set]->size(), static_cast<int>(entries.size()));
            if (set == 0) {
                first = entries;
                reference_.expectStored(entries);
            } else {
                EXPECT_EQ(entries, first) << "sets disagree on the enumeration";
            }
        }
    }

    void checkKeys() {
        for (const Handed& handed : handed_) {
            const bool stored = sets_[0]->isStored(handed.keys[0]);
            const bool marked = sets_[0]->isMarked(handed.keys[0]);
            const bool forwarded = sets_[0]->isForwarded(handed.keys[0]);
            const Stored first = stored ? got(0, handed.keys[0]) : Stored{};
            for (size_t set = 1; set < sets_.size(); ++set) {
                EXPECT_EQ(sets_[set]->isStored(handed.keys[set]), stored);
                EXPECT_EQ(sets_[set]->isMarked(handed.keys[set]), marked);
                EXPECT_EQ(sets_[set]->isForwarded(handed.keys[set]), forwarded);
                if (stored) {
                    EXPECT_EQ(got(set, handed.keys[set]), first);
                }
            }
            if (!stored) continue;
            // The key leads to a state that covers the one it was handed out for.
            EXPECT_TRUE(sameDiscrete(first, handed.state));
            zones::relation_t relation = reference_.relationOf(first, handed.state);
            EXPECT_TRUE(relation == zones::Superset || relation == zones::Equal);
            EXPECT_LE(reference_.cost(first), reference_.cost(handed.state));
        }
    }

    StateSetWorld& world_;
    Reference reference_;
    std::mt19937 random_;
    std::vector<std::unique_ptr<search::AbstractStateSet>> sets_;
    std::vector<std::string> names_;
    std::vector<Handed> handed_;
    int mostGroups_ = 0;
};

class StateSetDifferentialTest : public fixtures::ModelTest {};

TEST_F(StateSetDifferentialTest, EverySetAgreesWithTheReference) {
    for (int dim = 2; dim <= 4; ++dim) {
        for (bool costs : {false, true}) {
            for (unsigned seed : {1u, 2u}) {
                SCOPED_TRACE(testing::Message() << "dim " << dim << (costs ? " with costs" : " without costs")
                                                << " seed " << seed);
                StateSetWorld world(dim - 1);
                if (costs) GlobalState::setCostFunction(&statesettest::costByMeta);
                Differential differential(world, statesettest::allSetKinds(false), costs, seed);
                differential.run(1000);
                // Two clocks give a discrete part enough zones that none
                // contains another for its entries to form a group.
                if (dim >= 3) {
                    EXPECT_GT(differential.mostGroups(), 0);
                }
                differential.finish();
            }
        }
    }
}

TEST_F(StateSetDifferentialTest, GroupsOfManyClocksRuleOutNoZoneThePlainListRelates) {
    const int dim = 18;
    for (bool costs : {false, true}) {
        for (unsigned seed : {1u, 2u, 3u}) {
            SCOPED_TRACE(testing::Message() << (costs ? "with costs" : "without costs") << " seed " << seed);
            StateSetWorld world(dim - 1);
            if (costs) GlobalState::setCostFunction(&statesettest::costByMeta);
            Differential differential(world, statesettest::allSetKinds(false), costs, seed);
            differential.run(1500);
            EXPECT_GT(differential.mostGroups(), 0);
            for (zones::relation_t relation : {zones::Different, zones::Superset, zones::Subset, zones::Equal})
                EXPECT_GT(differential.reference().seen(relation), 0) << "relation " << relation;
            differential.finish();
        }
    }
}

}  // namespace
