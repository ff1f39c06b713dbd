/*
 * Exercises the link between a statistics provider and its collector. Counters are registered on
 * attaching and withdrawn when the provider moves or dies. The provider takes its collector first
 * and then publishes; the tests read the collector's descriptors, matched by provider address, to
 * see who is registered. Reference counts show that an attached provider holds a reference of its
 * own.
 */
#include "search/lists/Statistics.h"

#include <gtest/gtest.h>

#include "base/Bug.h"

using base::Bug;

namespace {

using search::DefaultStatisticsCollector;

// A provider with two counters, registered whenever it gets a collector.
class TwoCounters : public search::AbstractStatisticsProvider {
public:
    void attach(search::StatisticsCollector* collector) {
        setCollector(collector);
        publish(1, "Passed/Waiting set", "Size", "states");
        publish(2, "Passed/Waiting set", "Load", "states");
    }
    int getStatistic(int id) override {
        if (id == 1) return 10;
        if (id == 2) return 20;
        throw Bug("Unknown statistics ID");
    }
};

int countOf(const DefaultStatisticsCollector& collector, const search::StatisticsProvider* provider) {
    int count = 0;
    for (const auto& d : collector.descriptors()) count += d.provider == provider ? 1 : 0;
    return count;
}

TEST(StatisticsTest, MovingProviderLeavesOldCollectorAndRegistersOnceWithNew) {
    base::Handle<DefaultStatisticsCollector> a(new DefaultStatisticsCollector);
    base::Handle<DefaultStatisticsCollector> b(new DefaultStatisticsCollector);
    TwoCounters other;
    // A second provider stays with `a`, so the move below is seen to remove only the descriptors
    // of the provider that moves.
    other.attach(a.get());
    {
        TwoCounters provider;
        provider.attach(a.get());
        provider.attach(b.get());
        EXPECT_EQ(countOf(*a, &provider), 0);
        EXPECT_EQ(countOf(*a, &other), 2);
        ASSERT_EQ(b->descriptors().size(), 2u);
        const auto& size = b->descriptors()[0];
        EXPECT_EQ(size.id, 1);
        EXPECT_EQ(size.category, "Passed/Waiting set");
        EXPECT_EQ(size.name, "Size");
        EXPECT_EQ(size.unit, "states");
        EXPECT_FALSE(size.firstFlag);
        EXPECT_TRUE(size.secondFlag);
        EXPECT_EQ(size.number, 1);
        EXPECT_EQ(b->descriptors()[1].name, "Load");
    }
    // Destroying the provider took its descriptors out of its collector.
    EXPECT_TRUE(b->descriptors().empty());
    // The handle `b` has the one reference left; the provider gave its own back on destruction.
    EXPECT_EQ(b->referenceCount(), 1);
    EXPECT_EQ(countOf(*a, &other), 2);
}

TEST(StatisticsTest, SameCollectorGivenAgainSurvivesWhenOnlyTheProviderHoldsIt) {
    TwoCounters provider;
    // No handle here: after the attach the provider has the one reference. If the second attach
    // dropped it before taking a new one, the count would reach zero and the collector would be
    // deleted during the call.
    auto* collector = new DefaultStatisticsCollector;
    provider.attach(collector);
    EXPECT_EQ(collector->referenceCount(), 1);
    provider.attach(collector);
    ASSERT_EQ(provider.collector(), collector);
    EXPECT_EQ(collector->referenceCount(), 1);
    // Two, not four: attaching again replaces the earlier descriptors.
    EXPECT_EQ(countOf(*collector, &provider), 2);
    EXPECT_EQ(collector->descriptors()[0].id, 1);
    EXPECT_EQ(collector->descriptors()[1].id, 2);
}

TEST(StatisticsTest, WithoutCollectorNothingIsRegisteredAndCountersStillAnswer) {
    TwoCounters provider;
    provider.attach(nullptr);
    EXPECT_EQ(provider.collector(), nullptr);
    EXPECT_EQ(provider.getStatistic(1), 10);
    EXPECT_THROW(provider.getStatistic(3), Bug);
}

}  // namespace
