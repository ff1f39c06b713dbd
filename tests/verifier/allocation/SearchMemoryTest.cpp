// What a model checker holds after its checks: a search that runs out of
// memory gives back all it took, whatever the check and the trace option,
// and checks repeated on one model leave the memory where it was. This
// binary replaces the allocation functions (tests/support), which is why it
// is a test binary of its own; the limit works alike in every build.
#include <gtest/gtest.h>

#include <new>
#include <string>

#include "tests/support/CountingAllocation.h"
#include "tests/verifier/CheckerFixture.h"

using testing_support::AllocationLimit;
using testing_support::bytesInUse;
using verifier::Options;
using verifiertest::builtInOptions;
using verifiertest::CheckedModel;
using verifiertest::SmallDocument;

namespace {

// A chain of a million steps, C0 in the urgent location A counting n up,
// then a step to E: every kind of search has to walk all of it to decide
// the properties on E.
const char* const kChain = R"(<?xml version="1.0" encoding="utf-8"?>
<nta>
<declaration>int[0,1000000] n;</declaration>
<template>
<name>C</name>
<location id="a"><name>A</name><urgent/></location>
<location id="e"><name>E</name></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="a"/><label kind="guard">n &lt; 1000000</label><label kind="assignment">n++</label></transition>
<transition><source ref="a"/><target ref="e"/><label kind="guard">n == 1000000</label></transition>
</template>
<system>C0 = C(); system C0;</system>
</nta>
)";

// Room for a search beyond what the checker holds: more than the first
// block of a reachability search's passed set (16 MiB), far less than the
// chain takes.
constexpr long long kSearchRoom = 32LL << 20;

// What may stay of a failed search: the records of the request (its job,
// the code of its formula), never any part of the search.
constexpr long long kRequestSlack = 64LL << 10;

Options withTrace(int trace) {
    Options options = builtInOptions();
    options.trace = trace;
    return options;
}

// Fills what the process keeps across checkers (interned edges, shared
// constants) as the checks below do, so that they find it there.
void warmUp() {
    CheckedModel model(kChain, builtInOptions());
    model.check("E<> n == 3");
    model.check("E[] n < 3");
}

TEST(SearchMemory, ASearchOutOfMemoryGivesBackAllItHeld) {
    struct Kind {
        const char* property;
    } const kinds[] = {{"E<> C0.E"}, {"A[] !C0.E"}, {"E[] !C0.E"}, {"A<> C0.E"}, {"C0.A --> C0.E"}};
    warmUp();
    for (int trace : {0, 1, 2, 3}) {
        for (const Kind& kind : kinds) {
            SCOPED_TRACE(std::string(kind.property) + ", trace " + std::to_string(trace));
            CheckedModel model(kChain, withTrace(trace));
            const long long before = bytesInUse();
            const AllocationLimit limit = AllocationLimit::onBytesInUse(before + kSearchRoom);
            EXPECT_THROW(model.check(kind.property), std::bad_alloc);
            EXPECT_LT(bytesInUse() - before, kRequestSlack);
            // Under the same limit: the memory is there again.
            EXPECT_EQ(model.check("E<> n == 3"), "T");
            EXPECT_EQ(model.check("E[] n < 3"), "F");
            EXPECT_GT(limit.refusals(), 0);
        }
    }
}

TEST(SearchMemory, RepeatedChecksOfOneModelKeepNothing) {
    constexpr int kChecks = 100;
    // A few blocks change size from one check to the next (the last job's,
    // a vector's rounding); a check that kept anything would pass this after
    // a few checks.
    constexpr long long kSizeNoise = 1024;
    CheckedModel model(SmallDocument().text(), builtInOptions());
    struct Property {
        const char* text;
        const char* verdict;
    } const properties[] = {{"E<> P.B", "T"}, {"E<> P.A && x > 5", "F"}, {"A<> P.B", "T"}};
    for (const Property& property : properties) {
        SCOPED_TRACE(property.text);
        // The first checks make what every later one reuses.
        for (int k = 0; k < 5; ++k) ASSERT_EQ(model.check(property.text), property.verdict);
        const long long before = bytesInUse();
        for (int k = 0; k < kChecks; ++k) ASSERT_EQ(model.check(property.text), property.verdict);
        EXPECT_LT(bytesInUse() - before, kSizeNoise) << "bytes kept by " << kChecks << " checks";
    }
}

}  // namespace
