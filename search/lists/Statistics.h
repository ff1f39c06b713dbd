#pragma once

// Counters that search components publish to the collector of the job that
// runs them. A component that publishes is a provider: it registers one
// descriptor per counter and answers a counter's current value on request.

#include <string>
#include <vector>

#include "base/Object.h"

namespace search {

class StatisticsProvider;

// One counter of one provider. The collector keeps the two flags and the
// number without interpreting them.
struct StatisticDescriptor {
    int id = 0;  // unique per provider
    StatisticsProvider* provider = nullptr;
    std::string category;
    std::string name;
    std::string unit;
    bool firstFlag = false;
    bool secondFlag = false;
    int number = 0;
};

class StatisticsProvider {
public:
    virtual ~StatisticsProvider() = default;
    // The current value of a registered counter. Throws Bug "Unknown
    // statistics ID" for an id the provider did not register.
    virtual int getStatistic(int id) = 0;
};

// Receives the descriptors of providers. Reference counted: it lives as
// long as a handle holds it.
class StatisticsCollector : public base::Object {
public:
    virtual void add(const StatisticDescriptor& descriptor) = 0;
    // Forgets every descriptor of the provider.
    virtual void remove(StatisticsProvider* provider) = 0;
};

// Keeps copies of the descriptors in order of adding.
class DefaultStatisticsCollector : public StatisticsCollector {
public:
    void add(const StatisticDescriptor& descriptor) override;
    void remove(StatisticsProvider* provider) override;
    const std::vector<StatisticDescriptor>& descriptors() const { return descriptors_; }

private:
    std::vector<StatisticDescriptor> descriptors_;
};

// A provider that holds its collector and leaves it when it is destroyed.
class AbstractStatisticsProvider : public StatisticsProvider {
public:
    AbstractStatisticsProvider() = default;
    AbstractStatisticsProvider(const AbstractStatisticsProvider&) = delete;
    AbstractStatisticsProvider& operator=(const AbstractStatisticsProvider&) = delete;
    ~AbstractStatisticsProvider() override;

    // Leaves the held collector (its descriptors of this provider go) and
    // holds the new one, which may be null. The new collector is counted
    // before the old one is let go, so giving the same collector again is
    // safe even when this provider holds its last reference. The caller
    // registers its descriptors afterwards.
    void setCollector(StatisticsCollector* collector);
    StatisticsCollector* collector() const { return collector_.get(); }

    // Registers a counter of this provider with the held collector; nothing
    // without one.
    void publish(int id, const char* category, const char* name, const char* unit);

private:
    base::Handle<StatisticsCollector> collector_;
};

}  // namespace search
