#include "verifier/JobProgressFilter.h"

#include "search/FilterNames.h"
#include "search/JobOptionKeys.h"

using namespace model;

namespace verifier {

namespace {

std::unique_ptr<pipeline::Connectable> jobProgressFilterFactory() { return makeJobProgressFilter(); }

}  // namespace

void JobProgressFilter::setProperty(const char* key, const void* value) {
    if (key == search::keys::JOB) job_ = search::keys::JOB.read(value);
}

bool JobProgressFilter::put(search::TransitionItem* item) {
    if (job_ != nullptr) {
        try {
            job_->progress();
        } catch (...) {
            item->first->release();
            throw;
        }
    }
    return output->put(item);
}

std::unique_ptr<JobProgressFilter> makeJobProgressFilter() { return std::make_unique<JobProgressFilter>(); }

void registerJobProgressFilter(search::FilterConfiguration& registry) {
    registry.set(search::names::PROGRESS, &jobProgressFilterFactory);
}

}  // namespace verifier
