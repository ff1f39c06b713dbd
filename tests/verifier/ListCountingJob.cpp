/*
 * Checks one property as a counting job, then finds the lists behind the job's published counters
 * by the type of each counter's provider.
 */
#include "ListCountingJob.h"

#include <algorithm>

#include "verifier/PropertyBuilder.h"

namespace verifiertest {

// The pointers are borrowed, and the cast reads each provider, so the providers must still be
// alive when this is called.
std::vector<search::PassedWaitingList*> ListCountingJob::lists() const {
    std::vector<search::PassedWaitingList*> found;
    for (const search::StatisticDescriptor& counter : collector_->descriptors()) {
        auto* list = dynamic_cast<search::PassedWaitingList*>(counter.provider);
        // Other providers cast to null and are skipped.
        if (list != nullptr && std::find(found.begin(), found.end(), list) == found.end()) found.push_back(list);
    }
    return found;
}

base::Handle<ListCountingJob> checkCountingLists(CheckedModel& model, const std::string& property) {
    base::Handle<verifier::PropertyBuilder> builder = model.checker->getPropertyBuilder();
    builder->parse(property);
    if (builder->getProperties().size() != 1) return {};
    base::Handle<ListCountingJob> job(new ListCountingJob(model.checker->getSystem(), builder->getProperties().front()));
    builder.reset();
    model.checker->check(job.get());
    return job;
}

std::string verdictText(int result) {
    const char* verdicts[] = {"", "undecided", "T", "F", "M"};
    // The range test guards the index: 2 gives "T", 5 or -1 gives "?".
    return result >= 0 && result <= 4 ? verdicts[result] : "?";
}

}  // namespace verifiertest
