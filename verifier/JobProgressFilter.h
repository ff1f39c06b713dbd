#pragma once

#include <memory>

#include "pipeline/Connectable.h"
#include "search/FilterConfiguration.h"
#include "search/TransitionItem.h"
#include "verifier/AbstractJob.h"
#include "verifier/SearchSlices.h"

namespace verifier {

// Tells the job of every transition a search takes: the search's
// "progress-filter", in its chain when the search is not silent. It keeps
// the job given with keys::JOB and the slice given with SEARCH_SLICE
// and ignores every other key (it passes nothing on); without a job it only
// passes transitions on. In a sliced search (see SearchSlices.h), which has
// it in its chain, it marks where a put's work begins, and tells the job
// only where the slice reports progress. Like every abstract filter it does
// not own its output.
class JobProgressFilter : public pipeline::AbstractFilter<search::TransitionItem, search::TransitionItem> {
public:
    void setProperty(const char* key, const void* value) override;
    // AbstractJob::progress, then the transition goes on: the output's
    // answer. When progress throws, the transition's state goes back to its
    // pool first.
    bool put(search::TransitionItem* item) override;

private:
    AbstractJob* job_ = nullptr;
    SearchSlice* slice_ = nullptr;
};

std::unique_ptr<JobProgressFilter> makeJobProgressFilter();

// Enters makeJobProgressFilter in the registry as "progress-filter".
void registerJobProgressFilter(search::FilterConfiguration& registry);

}  // namespace verifier
