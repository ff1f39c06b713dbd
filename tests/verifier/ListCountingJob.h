#pragma once

// A job whose passed/waiting lists publish their counters, for tests that
// judge what a check cost by what its lists counted (work, visited states)
// rather than by time.

#include <string>
#include <vector>

#include "CheckerFixture.h"
#include "search/lists/PassedWaitingList.h"
#include "search/lists/Statistics.h"

namespace verifiertest {

class ListCountingJob : public EntryJob {
public:
    using EntryJob::EntryJob;
    search::StatisticsCollector* getStatistics() const override { return collector_.get(); }

    // `count(list)` summed over the distinct passed/waiting lists of the
    // check (a list publishes several counters, and is counted once).
    template <class Count>
    long sumOverLists(Count count) const {
        long total = 0;
        for (search::PassedWaitingList* list : lists()) total += count(*list);
        return total;
    }

private:
    std::vector<search::PassedWaitingList*> lists() const;

    base::Handle<search::DefaultStatisticsCollector> collector_{new search::DefaultStatisticsCollector};
};

// Checks `property` on the model with a fresh counting job and returns it
// (its `result` holds the verdict); null where the property does not parse
// to exactly one entry.
base::Handle<ListCountingJob> checkCountingLists(CheckedModel& model, const std::string& property);

// "T", "F", "M" or "undecided" for a job's result, "" where none was set
// and "?" for anything else.
std::string verdictText(int result);

}  // namespace verifiertest
