#pragma once

// Hand-built models and a reachability search put together as the model
// checker puts it together: the registry with the job's progress filter, the
// list factory of the verifier, the first-use keys and the per-run keys in
// the checker's order. So the verifier's parts can be tried in a search
// before a model can be compiled.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/fixtures/ModelTest.h"
#include "search/FilterConfiguration.h"
#include "search/normalisation/NormalisationInfo.h"
#include "search/ReachabilityFilter.h"
#include "verifier/AbstractJob.h"
#include "verifier/Options.h"

namespace verifiertest {

// The model of the protocol tests, built by hand: clock x, int i, and P with
// A (x <= 5) -> B on x >= 2, doing i = 1, x = 0.
struct SmallModel {
    base::Handle<model::System> system;
    int x;
    int i;
    static constexpr int kA = 0;
    static constexpr int kB = 1;
};
SmallModel buildSmallModel(fixtures::HandBuiltSystem& model);

// 1 when process 0 is in its location `local`, else 0.
model::ExpressionHandle inLocation(int local);

// A job that counts its progress calls and can fail in them.
class CountingJob : public verifier::AbstractJob {
public:
    void setTraces(search::TraceHandle, search::TraceHandle) override {}
    void setResult(int value) override { result = value; }
    int getPropertyType() const override { return verifier::kReachable; }
    VORN::expression_t getExpression() const override { return {}; }
    search::StatisticsCollector* getStatistics() const override { return nullptr; }
    void progress() override;
    void initialiseState(model::GlobalState*) override {}
    [[noreturn]] void error(const char* text) override;

    int progressCalls = 0;
    // Progress throws std::runtime_error at this call (from 1), 0 never.
    int failAtCall = 0;
    int result = 0;
};

// A component that only records what it is told: the key and, for
// keys::MINCOST, the cost the value points to at that moment.
class RecordingOwner : public pipeline::Connectable {
public:
    void setProperty(const char* key, const void* value) override;
    int count(const char* key) const;

    std::vector<std::pair<const char*, int>> told;
};

// One reachability search of a system, assembled as the model checker does.
class CheckerSearch {
public:
    // Copies `options` into the list factories' settings and registers the
    // job's progress filter.
    CheckerSearch(model::System& system, const verifier::Options& options);
    ~CheckerSearch();

    // Makes the search with the first-use keys (REUSE, PWLISTFACTORY,
    // SYSTEM, TRACESTORE without a store) and the per-run ones
    // (EXPRESSION_INFO, SILENT, JOB).
    search::ReachabilityFilter& build(verifier::AbstractJob* job);
    // The end sink connected, the keys of one search (EXPRESSION, PRUNING,
    // INFCOST, SUPCOST, PASSEDSIZE, EXTRAPOLATE_LU), init, put of the
    // system's initial state, finish.
    void run(const model::TCTLExpressionHandle& property, search::StateSink& sink, model::CostFunction cost = nullptr);

    search::FilterConfiguration registry;
    search::NormalisationInfo bounds;
    verifier::Options options;

private:
    model::System& system_;
    std::unique_ptr<search::ReachabilityFilter> search_;
};

}  // namespace verifiertest
