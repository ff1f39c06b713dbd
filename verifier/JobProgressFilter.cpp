/*
 * Sits in a search's chain and passes each transition on unchanged, after marking it on the slice
 * and telling the job, where these are set.
 */
#include "verifier/JobProgressFilter.h"

#include "model/HeldState.h"
#include "search/FilterNames.h"
#include "search/JobOptionKeys.h"

using namespace model;

namespace verifier {

namespace {

std::unique_ptr<pipeline::Connectable> jobProgressFilterFactory() { return makeJobProgressFilter(); }

}  // namespace

void JobProgressFilter::setProperty(const char* key, const void* value) {
    if (key == search::keys::JOB)
        job_ = search::keys::JOB.read(value);
    else if (key == SEARCH_SLICE)
        slice_ = SEARCH_SLICE.read(value);
}

bool JobProgressFilter::put(search::TransitionItem* item) {
    // Comes before the report and the output, and happens even without a job.
    if (slice_ != nullptr) slice_->atTransition();
    // Without a slice every transition is reported; with one, the slice is asked after it has been
    // marked.
    if (job_ != nullptr && (slice_ == nullptr || slice_->reportsProgress())) {
        // Held while the job is told, so that a progress that throws gives
        // the state back to its pool.
        HeldState state(item->first);
        job_->progress();
        // The holder gives up the state here; otherwise its end of scope would release a state the
        // output is about to use.
        item->first = state.handOver();
    }
    return output->put(item);
}

std::unique_ptr<JobProgressFilter> makeJobProgressFilter() { return std::make_unique<JobProgressFilter>(); }

void registerJobProgressFilter(search::FilterConfiguration& registry) {
    registry.set(search::names::PROGRESS, &jobProgressFilterFactory);
}

}  // namespace verifier
