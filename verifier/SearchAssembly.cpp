// The searches a model checker runs, put together from the registry's
// components through their option keys.

#include "base/OptionKey.h"
#include "search/JobOptionKeys.h"
#include "verifier/EndSinks.h"
#include "verifier/ModelChecker.h"
#include "verifier/SearchLists.h"

namespace verifier {

namespace {

const bool kFlags[] = {false, true};

const bool* flag(bool value) { return &kFlags[value ? 1 : 0]; }

}  // namespace

void ModelChecker::makeCollection() {
    namespace keys = search::keys;
    if (!pipeline_) {
        pipeline_ = search::makeReachabilityFilter(*registry_);
        // The search reads these once, when it is made.
        base::setOption(*pipeline_, keys::REUSE, flag(options_.reuse != 0));
        base::setOption(*pipeline_, keys::PWLISTFACTORY, &makePassedWaitingList);
        base::setOption(*pipeline_, keys::SYSTEM, system_.get());
        base::setOption(*pipeline_, keys::TRACESTORE, traceStore_.get());
    }
    base::setOption(*pipeline_, keys::EXPRESSION_INFO, &bounds_);
    base::setOption(*pipeline_, keys::SILENT, flag(options_.verbose == 0));
    base::setOption(*pipeline_, keys::JOB, job_);
    if (search::StatisticsCollector* statistics = job_->getStatistics(); statistics != nullptr)
        base::setOption(*pipeline_, keys::STATISTICS, statistics);
}

SearchOutcome ModelChecker::checkReachability(const model::TCTLExpressionHandle& formula) {
    namespace keys = search::keys;
    makeCollection();
    std::unique_ptr<StopSink> sink = makeEndSink(options_.trace, *pipeline_, costFunction_);
    pipeline_->connect(sink.get());
    // The pipeline must not keep pointing at the sink once the sink goes,
    // whichever way this function is left.
    struct Disconnect {
        search::ReachabilityFilter* pipeline;
        ~Disconnect() {
            if (pipeline != nullptr) pipeline->connect(nullptr);
        }
    } disconnect{pipeline_.get()};

    base::setOption(*pipeline_, keys::EXPRESSION, formula.get());
    base::setOption(*pipeline_, keys::PRUNING, pruneCost_);
    base::setOption(*pipeline_, keys::INFCOST, costFunction_);
    base::setOption(*pipeline_, keys::SUPCOST, supCost_);
    base::setOption(*pipeline_, keys::PASSEDSIZE, &options_.passedSetSize);
    base::setOption(*pipeline_, keys::EXTRAPOLATE_LU, flag(extrapolateLU_ && options_.normalisationMode != 2));

    pipeline_->init();
    try {
        pipeline_->put(continueSearch_ ? nullptr : initialState_);
    } catch (...) {
        pipeline_->finish();
        throw;
    }
    pipeline_->finish();

    SearchOutcome outcome;
    if (sink->kept() != nullptr) {
        outcome.found = true;
        outcome.firstIndex = sink->kept()->traceIndex();
    }
    return outcome;
}

// Liveness and leads-to searches are not built yet: the job reports it.
SearchOutcome ModelChecker::checkLiveness(const model::TCTLExpressionHandle&) {
    job_->error("Liveness properties are not supported yet");
    return {};
}

SearchOutcome ModelChecker::checkLeadsTo(const model::TCTLExpressionHandle&) {
    job_->error("Liveness properties are not supported yet");
    return {};
}

}  // namespace verifier
