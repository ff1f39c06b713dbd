// What an E[] or A<> check costs beside `A[] true` on the same model,
// counted in allocations (every state a search keeps takes some): beside a
// loop of period 1 to 5, a timer waiting for x >= C keeps about C / 5
// liveness zones apart, where the zones of the plain search, widened by the
// lower and upper constants of each clock, keep a few. Counted in this
// binary, whose allocation functions count, alike in every build.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/CountingAllocation.h"
#include "tests/verifier/CheckerFixture.h"

using testing_support::allocationCount;
using verifiertest::builtInOptions;
using verifiertest::CheckedModel;

namespace {

// S goes round every 1 to 5 time units on clock y; T waits in Idle for
// x >= 2000, fires and comes back.
const char* const kSamplerBesideATimer = R"(<?xml version="1.0" encoding="utf-8"?>
<nta><declaration>clock x, y;</declaration>
<template><name>S</name><location id="s0"><name>L0</name><label kind="invariant">y &lt;= 5</label></location>
<init ref="s0"/>
<transition><source ref="s0"/><target ref="s0"/><label kind="guard">y &gt;= 1</label><label kind="assignment">y = 0</label></transition>
</template>
<template><name>T</name><location id="t0"><name>Idle</name></location><location id="t1"><name>Fired</name></location>
<init ref="t0"/>
<transition><source ref="t0"/><target ref="t1"/><label kind="guard">x &gt;= 2000</label><label kind="assignment">x = 0</label></transition>
<transition><source ref="t1"/><target ref="t0"/><label kind="assignment">x = 0</label></transition>
</template>
<system>system S, T;</system></nta>
)";

long allocationsOf(CheckedModel& model, const std::string& property, const std::string& verdict) {
    const long before = allocationCount();
    EXPECT_EQ(model.check(property), verdict) << property;
    return allocationCount() - before;
}

// Over the liveness zones each of these checks takes over a thousand
// allocations here (S goes round about C / 5 times before the timer's zone
// stops changing), `A[] true` under two hundred: the cycles that keep T in
// Idle, or take it round, are found over the widened zones.
TEST(LivenessCost, EAlwaysAndAEventuallyCostAboutWhatAPlainSearchCosts) {
    CheckedModel model(kSamplerBesideATimer, builtInOptions());
    // Once first, so that what the process keeps across checks is there
    // before anything is counted.
    model.check("A[] true");
    const long plain = allocationsOf(model, "A[] true", "T");
    const struct Row {
        const char* property;
        const char* verdict;
    } rows[] = {{"E[] T.Idle", "T"}, {"A<> T.Fired", "F"}, {"E[] (T.Idle || T.Fired)", "T"}};
    for (const Row& row : rows)
        EXPECT_LE(allocationsOf(model, row.property, row.verdict), 2 * plain) << row.property << " against " << plain;
}

}  // namespace
