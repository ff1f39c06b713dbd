#pragma once

#include "model/GlobalState.h"
#include "model/System.h"
#include "model/TCTLExpression.h"
#include "search/trace/Trace.h"
#include "verifier/AbstractJob.h"
#include "verifier/PropertyEntry.h"

namespace server {

// One property under check, as the model checker sees it: the parsed entry,
// the state the search starts from, and the verdict and traces it leaves.
class Job : public verifier::AbstractJob {
public:
    // Copies the entry (taking references on its handles). `start` is the
    // server's current state: the search starts from it, as the replay of a
    // trace does, so both agree on where a trace begins. It must outlive the
    // job.
    Job(base::Handle<model::System> system, const verifier::PropertyEntry& entry, const model::GlobalState* start);

    void setTraces(search::TraceHandle prefix, search::TraceHandle loop) override;
    void setResult(int result) override { result_ = result; }
    int getPropertyType() const override { return type_; }
    VORN::expression_t getExpression() const override { return expression_; }
    // The server collects no statistics.
    search::StatisticsCollector* getStatistics() const override { return nullptr; }
    // The protocol has no progress report.
    void progress() override {}
    // Overwrites `state` with the start state given at construction.
    void initialiseState(model::GlobalState* state) override;
    // Throws ProtocolError with `text` as its message, taken literally.
    [[noreturn]] void error(const char* text) override;

    // One of verifier::JobResult, or 0 before the check set one.
    int getResult() const { return result_; }
    search::TraceHandle getPrefixTrace() const { return prefix_; }
    search::TraceHandle getLoopTrace() const { return loop_; }
    model::TCTLExpressionHandle getStateFormula() const { return formula_; }

private:
    base::Handle<model::System> system_;
    int32_t type_;
    VORN::expression_t expression_;
    model::TCTLExpressionHandle formula_;
    const model::GlobalState* start_;
    search::TraceHandle prefix_;
    search::TraceHandle loop_;
    int result_ = 0;
};

}  // namespace server
