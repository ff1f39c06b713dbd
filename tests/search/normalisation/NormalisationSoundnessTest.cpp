// Normalisation must neither lose nor add reachable discrete states: small
// acyclic systems, searched to the end with every normalisation and with
// none, reach the same locations and values, whether the filters get the
// property's constants only or the whole model's too.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "NormalisationFixture.h"
#include "search/DelayFilter.h"
#include "search/JobOptionKeys.h"
#include "search/LazyCopyFilter.h"
#include "search/normalisation/LocalNormalisationFilter.h"
#include "search/normalisation/NormalisationFilter.h"
#include "search/SuccessorFilter.h"
#include "search/TransitionFilter.h"

using namespace model;

namespace {

using namespace fixtures;
using namespace normtest;
using search::NormalisationInfo;

using Discrete = std::pair<std::vector<int>, std::vector<int32_t>>;

// The end of the search chain: keeps every state that no kept state of the
// same locations and values contains, and queues it for exploration.
class Explorer : public search::TransitionSink {
public:
    ~Explorer() override {
        for (GlobalState* state : passed_) state->release();
    }

    bool put(TransitionItem* item) override {
        GlobalState* state = item->first;
        for (GlobalState* stored : passed_) {
            if (stored->discreteEquals(*state) && (stored->zone().relation(state->zone()) & zones::Superset) != 0) {
                state->release();
                return false;
            }
        }
        passed_.push_back(state);
        waiting_.push_back(state);
        return true;
    }

    GlobalState* next() {
        if (waiting_.empty()) return nullptr;
        GlobalState* state = waiting_.front();
        waiting_.pop_front();
        return state;
    }

    std::set<Discrete> reached() const {
        std::set<Discrete> states;
        for (GlobalState* state : passed_)
            states.insert({localLocations(*state),
                           std::vector<int32_t>(state->integers(), state->integers() + state->integerCount())});
        return states;
    }

    size_t stored() const { return passed_.size(); }

private:
    std::vector<GlobalState*> passed_;
    std::deque<GlobalState*> waiting_;
};

// The discrete states reached from the initial state with `normalisation`
// (none when null) in front of the list.
std::set<Discrete> explore(System& system, search::TransitionToTransitionFilter* normalisation,
                           const NormalisationInfo& info, bool useLU) {
    search::TransitionFilter transition;
    search::LazyCopyFilter copy;
    search::SuccessorFilter successor;
    search::DelayFilter delay;
    Explorer explorer;
    transition.connect(&copy);
    copy.connect(&successor);
    successor.connect(&delay);
    std::vector<pipeline::Connectable*> members = {&transition, &copy, &successor, &delay};
    if (normalisation != nullptr) {
        delay.connect(normalisation);
        normalisation->connect(&explorer);
        members.push_back(normalisation);
    } else {
        delay.connect(&explorer);
    }
    for (pipeline::Connectable* member : members) {
        member->setOption(search::keys::SYSTEM, &system);
        member->setOption(search::keys::EXPRESSION_INFO, &info);
        member->setOption(search::keys::EXTRAPOLATE_LU, &useLU);
    }
    for (pipeline::Connectable* member : members) member->init();

    TransitionItem initial{system.initialState(), search::emptyEdgeArray()};
    delay.put(&initial);
    while (GlobalState* state = explorer.next()) {
        transition.put(state->copy());
        if (explorer.stored() > 5000) {
            ADD_FAILURE() << "the search does not end";
            break;
        }
    }
    return explorer.reached();
}

std::set<std::vector<int>> locationsOf(const std::set<Discrete>& states) {
    std::set<std::vector<int>> locations;
    for (const Discrete& state : states) locations.insert(state.first);
    return locations;
}

class NormalisationSoundnessTest;
using Build = void (NormalisationSoundnessTest::*)();

struct Shape {
    const char* name;
    Build build;
    // The model compares clock differences. Extrapolating with constants per
    // clock alone is then unsound (in `difference`, y's constant 0 in l2
    // frees y and with it y - x >= 1, and l4 becomes reachable), so only the
    // difference normalisation, which keeps zones on their side of every
    // difference constraint, is run on it.
    bool comparesDifferences;
};

void PrintTo(const Shape& shape, std::ostream* out) { *out << shape.name; }

class NormalisationSoundnessTest : public ThreeClockTest, public ::testing::WithParamInterface<Shape> {
public:
    // One process: constants in guards and invariants, a reset of y.
    // l5 and l6 lie beyond what the invariants allow.
    void constants() {
        auto& p = model.process("P").locationsNamed(7);
        p.locations[0].invariant(clockConstraints({atMost(x, 0, 3)}));
        p.locations[1].invariant(clockConstraints({atMost(y, 0, 3)}));
        p.edge(0, 1).clockGuard(clockConstraints({atMost(0, x, -2)})).update(resetClock(y, 0)).resetting({y});
        p.edge(1, 2).clockGuard(clockConstraints({atMost(0, y, -1), atMost(x, 0, 4)}));
        p.edge(2, 3).clockGuard(clockConstraints({below(0, x, -5)}));
        p.edge(1, 5).clockGuard(clockConstraints({atMost(0, x, -7)}));
        p.edge(3, 6).clockGuard(clockConstraints({below(y, 0, 1)}));
        expected = {{0}, {1}, {2}, {3}};
    }

    // One process comparing the difference of x and y, which x's reset makes
    // 1 to 3: y - x > 5 and y <= x stay out of reach.
    void difference() {
        auto& p = model.process("P").locationsNamed(5);
        p.locations[0].invariant(clockConstraints({atMost(y, 0, 3)}));
        p.edge(0, 1).clockGuard(clockConstraints({atMost(0, x, -1)})).update(resetClock(x, 0)).resetting({x});
        p.edge(1, 2).clockGuard(clockConstraints({atMost(x, y, -1)}));
        p.edge(1, 3).clockGuard(clockConstraints({below(x, y, -5)}));
        p.edge(2, 4).clockGuard(clockConstraints({atMost(y, x, 0)}));
        expected = {{0}, {1}, {2}};
    }

    // y is compared only in differences, on the side that gives it no
    // constant: extrapolation alone forgets x - y <= 2, which holds in l1,
    // and x - y > 2 would lead to l3.
    void differenceWithoutConstant() {
        auto& p = model.process("P").locationsNamed(4);
        p.locations[0].invariant(clockConstraints({atMost(x, 0, 2)}));
        p.edge(0, 1).update(resetClock(y, 0)).resetting({y});
        p.edge(1, 2).clockGuard(clockConstraints({atMost(x, y, 2)}));
        p.edge(1, 3).clockGuard(clockConstraints({below(y, x, -2)}));
        expected = {{0}, {1}, {2}};
    }

    // Two processes meeting on a channel; the sender sets n, the receiver
    // resets y.
    void twoProcesses() {
        const int n = model.integer("n");
        const int c = model.channel("c");
        auto& p = model.process("P").locationsNamed(4);
        p.edge(0, 1).clockGuard(clockConstraints({atMost(0, x, -3)})).sendOn(c).update(assignInteger(n, 1));
        p.edge(1, 2).clockGuard(clockConstraints({atMost(x, 0, 1)}));
        p.edge(1, 3).guard(compareInteger(n, Compare::Equal, 1)).clockGuard(clockConstraints({atMost(0, x, -4)}));
        auto& q = model.process("Q").locationsNamed(4);
        q.locations[0].invariant(clockConstraints({atMost(y, 0, 5)}));
        q.edge(0, 1).receiveOn(c).update(resetClock(y, 0)).resetting({y});
        q.edge(1, 2).clockGuard(clockConstraints({atMost(0, y, -2), atMost(x, 0, 6)}));
        q.edge(0, 3).clockGuard(clockConstraints({atMost(0, y, -6)}));
        expected = {{0, 0}, {1, 1}, {3, 1}, {1, 2}, {3, 2}};
    }

    // z is reset on every edge and compared nowhere; x is reset on the way
    // to l2. l4 needs x >= 5 under the invariant x <= 4.
    void resetOnly() {
        auto& p = model.process("P").locationsNamed(5);
        p.locations[1].invariant(clockConstraints({atMost(x, 0, 4)}));
        p.edge(0, 1).clockGuard(clockConstraints({atMost(0, x, -1)})).update(resetClock(z, 0)).resetting({z});
        p.edge(1, 2)
            .clockGuard(clockConstraints({atMost(x, 0, 2)}))
            .update(sequence({resetClock(x, 0), resetClock(z, 0)}))
            .resetting({x, z});
        p.edge(2, 3).clockGuard(clockConstraints({atMost(0, x, -3)})).update(resetClock(z, 0)).resetting({z});
        p.edge(1, 4).clockGuard(clockConstraints({atMost(0, x, -5)}));
        expected = {{0}, {1}, {2}, {3}};
    }

    std::set<std::vector<int>> expected;
};

const Shape kShapes[] = {
    {"Constants", &NormalisationSoundnessTest::constants, false},
    {"Difference", &NormalisationSoundnessTest::difference, true},
    {"DifferenceWithoutConstant", &NormalisationSoundnessTest::differenceWithoutConstant, true},
    {"TwoProcesses", &NormalisationSoundnessTest::twoProcesses, false},
    {"ResetOnly", &NormalisationSoundnessTest::resetOnly, false},
};

struct Normalisation {
    const char* name;
    std::function<std::unique_ptr<search::TransitionToTransitionFilter>()> make;
    bool useLU;
    bool forDifferences;
};

TEST_P(NormalisationSoundnessTest, EveryNormalisationReachesTheSameDiscreteStates) {
    const std::vector<Normalisation> normalisations = {
        {"local", [] { return search::makeLocalNormalisationFilter(); }, true, false},
        {"lower/upper", [] { return search::makeLULocalNormalisationFilter(); }, true, false},
        {"lower/upper as maximum", [] { return search::makeLULocalNormalisationFilter(); }, false, false},
        {"difference", [] { return search::makeNormalisationFilter(); }, true, true},
    };
    (this->*GetParam().build)();
    base::Handle<System> system = model.buildPrepared();

    // The property x - y <= 1 and x <= 2, alone and with the model.
    NormalisationInfo property;
    clockConstraints({atMost(x, y, 1), atMost(x, 0, 2)})->accept(&property);
    NormalisationInfo withModel = property;
    system->accept(&withModel);

    const std::set<Discrete> exact = explore(*system, nullptr, property, true);
    EXPECT_EQ(locationsOf(exact), expected);
    for (const NormalisationInfo* info : {&property, &withModel}) {
        SCOPED_TRACE(info == &property ? "property only" : "property and model");
        for (const Normalisation& normalisation : normalisations) {
            if (GetParam().comparesDifferences && !normalisation.forDifferences) continue;
            SCOPED_TRACE(normalisation.name);
            std::unique_ptr<search::TransitionToTransitionFilter> filter(normalisation.make());
            EXPECT_EQ(explore(*system, filter.get(), *info, normalisation.useLU), exact);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Systems, NormalisationSoundnessTest, ::testing::ValuesIn(kShapes),
                         [](const ::testing::TestParamInfo<Shape>& info) { return std::string(info.param.name); });

}  // namespace
