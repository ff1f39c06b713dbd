/*
 * Connects providers of counters with the collector that lists them. setCollector comes first,
 * then publish adds one descriptor per counter; changing the collector or destroying the provider
 * removes them again.
 */
#include "search/lists/Statistics.h"

#include <algorithm>

namespace search {

// Duplicates are not looked for: publishing the same id twice leaves two descriptors.
void DefaultStatisticsCollector::add(const StatisticDescriptor& descriptor) { descriptors_.push_back(descriptor); }

void DefaultStatisticsCollector::remove(StatisticsProvider* provider) {
    std::erase_if(descriptors_, [provider](const StatisticDescriptor& d) { return d.provider == provider; });
}

AbstractStatisticsProvider::~AbstractStatisticsProvider() {
    // Descriptors point back to this provider with a plain pointer, so they must go before it
    // does.
    if (collector_) collector_->remove(this);
}

void AbstractStatisticsProvider::setCollector(StatisticsCollector* collector) {
    base::Handle<StatisticsCollector> next(collector);
    if (collector_) collector_->remove(this);
    collector_ = std::move(next);
}

void AbstractStatisticsProvider::publish(int id, const char* category, const char* name, const char* unit) {
    if (!collector_) return;
    StatisticDescriptor descriptor;
    descriptor.id = id;
    descriptor.provider = this;
    descriptor.category = category;
    descriptor.name = name;
    descriptor.unit = unit;
    // Every counter of this system is registered with these three values.
    descriptor.firstFlag = false;
    descriptor.secondFlag = true;
    descriptor.number = 1;
    collector_->add(descriptor);
}

}  // namespace search
