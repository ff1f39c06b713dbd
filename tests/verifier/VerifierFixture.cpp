/*
 * Builds a two-location model by hand, supplies a job and a property recorder to observe a search,
 * and drives a reachability search over a system. A CheckerSearch prepares the registry and bounds
 * on construction; build makes the search from them, and run pushes the system's initial state
 * through it. The search is kept between runs, so build's options are set once while run sets its
 * own each time.
 */
#include "VerifierFixture.h"

#include <stdexcept>

#include "model/ControlState.h"
#include "model/fixtures/TestExpressions.h"
#include "base/OptionKey.h"
#include "search/JobOptionKeys.h"
#include "verifier/JobProgressFilter.h"
#include "verifier/SearchLists.h"

using namespace model;

namespace verifiertest {

using fixtures::atMost;
using fixtures::clockConstraints;

SmallModel buildSmallModel(fixtures::HandBuiltSystem& model) {
    SmallModel small{};
    small.x = model.clock("x");
    small.i = model.integer("i");
    auto& p = model.process("P");
    p.location("A").invariant(clockConstraints({atMost(small.x, 0, 5)}), "x <= 5");
    p.location("B");
    // Clock bounds limit a difference: atMost(0, x, -2) means 0 - x <= -2, that is x >= 2.
    p.edge(SmallModel::kA, SmallModel::kB)
        .clockGuard(clockConstraints({atMost(0, small.x, -2)}))
        .update(fixtures::sequence({fixtures::assignInteger(small.i, 1), fixtures::resetClock(small.x, 0)}))
        .resetting({small.x})
        .variables({}, {small.i});
    small.system = model.buildPrepared();
    return small;
}

ExpressionHandle inLocation(int local) {
    // `local` is captured by value, so the expression can outlive this call.
    return fixtures::expressionOf([=](PublicState* state) { return state->location(0)->localIndex() == local ? 1 : 0; });
}

void CountingJob::progress() {
    ++progressCalls;
    // The count is raised first, so with failAtCall 2 the second call throws and leaves
    // progressCalls at 2.
    if (progressCalls == failAtCall) throw std::runtime_error("progress failed");
}

void CountingJob::error(const char* text) { throw std::runtime_error(text); }

void RecordingOwner::setProperty(const char* key, const void* value) {
    // Only a MINCOST value is dereferenced; other keys are recorded with 0, whatever their
    // pointer.
    told.emplace_back(key, key == search::keys::MINCOST ? *search::keys::MINCOST.read(value) : 0);
}

int RecordingOwner::count(const char* key) const {
    int times = 0;
    // This compares addresses, not text, so callers must pass the same key pointer that
    // setProperty received.
    for (const auto& entry : told) times += entry.first == key ? 1 : 0;
    return times;
}

CheckerSearch::CheckerSearch(System& system, const verifier::Options& searchOptions) : options(searchOptions), system_(system) {
    verifier::setListOptions(options);
    verifier::registerJobProgressFilter(registry);
    system.accept(&bounds);
}

CheckerSearch::~CheckerSearch() = default;

// Calling this again replaces the search and invalidates the reference returned earlier.
search::ReachabilityFilter& CheckerSearch::build(verifier::AbstractJob* job) {
    search_ = search::makeReachabilityFilter(registry);
    static const bool kReuse[] = {false, true};
    // Any non-zero reuse, such as 2, selects the true element; being static, it outlives this
    // call.
    base::setOption(*search_, search::keys::REUSE, &kReuse[options.reuse != 0 ? 1 : 0]);
    base::setOption(*search_, search::keys::PWLISTFACTORY, &verifier::makePassedWaitingList);
    base::setOption(*search_, search::keys::SYSTEM, &system_);
    base::setOption(*search_, search::keys::TRACESTORE, nullptr);
    const bool silent = options.verbose == 0;
    base::setOption(*search_, search::keys::EXPRESSION_INFO, &bounds);
    base::setOption(*search_, search::keys::SILENT, &silent);
    base::setOption(*search_, search::keys::JOB, job);
    return *search_;
}

void CheckerSearch::run(const TCTLExpressionHandle& property, search::StateSink& sink, CostFunction cost) {
    // Without an earlier build the search runs with a null job.
    if (!search_) build(nullptr);
    search_->connect(&sink);
    const bool extrapolateLU = false;
    base::setOption(*search_, search::keys::EXPRESSION, property.get());
    base::setOption(*search_, search::keys::PRUNING, cost);
    base::setOption(*search_, search::keys::INFCOST, cost);
    base::setOption(*search_, search::keys::SUPCOST, nullptr);
    base::setOption(*search_, search::keys::PASSEDSIZE, &options.passedSetSize);
    base::setOption(*search_, search::keys::EXTRAPOLATE_LU, &extrapolateLU);
    search_->init();
    GlobalState* initial = system_.initialState();
    initial->setTraceIndex(-1);
    // Releases the initial state on both exits, after finish has run.
    struct GiveBack {
        GlobalState* state;
        ~GiveBack() { state->release(); }
    } giveBack{initial};
    try {
        search_->put(initial);
    } catch (...) {
        // A put that throws, for instance from a job's progress, still gets its finish before the
        // exception goes on to the caller.
        search_->finish();
        throw;
    }
    search_->finish();
}

}  // namespace verifiertest
