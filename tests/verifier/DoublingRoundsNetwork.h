/*
 * Supplies one fixed network of timed automata as XML text for the checker to parse. The seven
 * templates are named directly on the system line, so each runs as one process. They influence one
 * another in two ways: through the shared clock g0, which P0, P2, P5 and P6 can reset and which
 * bounds guards and invariants in several processes, and through the channel a0, on which P2 sends
 * and P4 receives. P3 uses neither, so only the common passing of time ties it to the rest. The
 * function takes no input and keeps no state, so every call yields the same text.
 */
#pragma once

// A random network of small processes over many clocks (two global, the
// rest local) whose deadlock check takes six rounds over the plain zones,
// each searching past twice the states of the one before, and finds a
// deadlock in the last (about 91,000 states in all). Its search over exact
// zones costs over ten times those rounds: a check that hands itself over
// to that search once its rounds pass some number of states pays for it.

#include <string>

namespace verifiertest {

// A deadlock needs P3 in L1: in L0 its loop on c1 >= 0 can be taken at any moment. The way out of
// L1 opens at c1 = 1, so another process's invariant must stop time before then. P6 bounds every
// run: its c0 is never reset and its L0 requires c0 <= 6, so it enters L1 with c2 = 0 at c0 = 6 at
// the latest, and L1 holds it only until c2 = 4. No run therefore lasts longer than 10 time units.
// Changing a reset or bound in either process can change the verdict as well as the cost.
inline std::string doublingRoundsNetwork() {
    // The text starts right after the parenthesis because an XML declaration must come first in
    // its document, with not even a line break before it. Everything up to the closing delimiter
    // is content, so a C++ comment put inside would become part of the model. Location names
    // repeat between templates, so the ids carry the process name to stay unique. As an example of
    // how the bounds combine, P5 leaves L0 at exactly c2 = 6; in L1 each loop waits for g0 to grow
    // from 0 to 1 while c2 runs on towards 4, so it loops at most four times.
    return R"xml(<?xml version="1.0" encoding="utf-8"?>
<nta>
<declaration>clock g0;
chan a0;</declaration>
<template>
<name>P0</name>
<declaration>clock c0, c1;</declaration>
<location id="P0_L0"><name>L0</name></location>
<location id="P0_L1"><name>L1</name><label kind="invariant">c0 &lt;= 2</label></location>
<location id="P0_L2"><name>L2</name><label kind="invariant">g0 &lt;= 6</label></location>
<init ref="P0_L0"/>
<transition><source ref="P0_L0"/><target ref="P0_L2"/><label kind="guard">c0 &gt; 5</label><label kind="assignment">c1 = 0</label></transition>
<transition><source ref="P0_L1"/><target ref="P0_L2"/><label kind="guard">c0 &gt;= 0 &amp;&amp; c0 &lt;= 2</label><label kind="assignment">c1 = 0, g0 = 0</label></transition>
<transition><source ref="P0_L2"/><target ref="P0_L1"/><label kind="guard">g0 &gt;= 5</label><label kind="assignment">c0 = 0, c1 = 0</label></transition>
<transition><source ref="P0_L2"/><target ref="P0_L0"/><label kind="guard">c1 &gt;= 0 &amp;&amp; c1 &gt; 6</label><label kind="assignment">c0 = 0</label></transition>
</template>
<template>
<name>P1</name>
<declaration>clock c0, c1, c2;</declaration>
<location id="P1_L0"><name>L0</name></location>
<location id="P1_L1"><name>L1</name></location>
<location id="P1_L2"><name>L2</name><label kind="invariant">c1 &lt;= 6</label></location>
<init ref="P1_L0"/>
<transition><source ref="P1_L0"/><target ref="P1_L1"/><label kind="guard">g0 &lt;= 2 &amp;&amp; c0 &gt; 3</label><label kind="assignment">c0 = 0, c1 = 0</label></transition>
<transition><source ref="P1_L1"/><target ref="P1_L0"/><label kind="assignment">c1 = 0</label></transition>
<transition><source ref="P1_L2"/><target ref="P1_L0"/><label kind="guard">c1 &gt;= 4</label><label kind="assignment">c2 = 0</label></transition>
<transition><source ref="P1_L2"/><target ref="P1_L2"/><label kind="guard">c2 &lt;= 2</label><label kind="assignment">c2 = 0</label></transition>
</template>
<template>
<name>P2</name>
<declaration>clock c0, c1, c2;</declaration>
<location id="P2_L0"><name>L0</name><label kind="invariant">c0 &lt;= 6</label></location>
<location id="P2_L1"><name>L1</name><label kind="invariant">c0 &lt;= 1</label></location>
<location id="P2_L2"><name>L2</name><label kind="invariant">g0 &lt;= 6</label></location>
<init ref="P2_L0"/>
<transition><source ref="P2_L0"/><target ref="P2_L0"/><label kind="guard">c0 &gt;= 5</label><label kind="assignment">c0 = 0, c1 = 0, g0 = 0</label></transition>
<transition><source ref="P2_L1"/><target ref="P2_L0"/><label kind="guard">c0 &gt;= 1 &amp;&amp; c2 &lt;= 5</label><label kind="assignment">c0 = 0</label></transition>
<transition><source ref="P2_L1"/><target ref="P2_L0"/><label kind="assignment">c1 = 0, c2 = 0</label></transition>
<transition><source ref="P2_L2"/><target ref="P2_L1"/><label kind="guard">g0 &gt;= 3</label><label kind="assignment">c2 = 0, g0 = 0</label></transition>
<transition><source ref="P2_L0"/><target ref="P2_L0"/><label kind="guard">c0 &gt;= 0 &amp;&amp; c2 &lt;= 4</label><label kind="synchronisation">a0!</label><label kind="assignment">c1 = 0</label></transition>
</template>
<template>
<name>P3</name>
<declaration>clock c0, c1;</declaration>
<location id="P3_L0"><name>L0</name><label kind="invariant">c1 &lt;= 1</label></location>
<location id="P3_L1"><name>L1</name><label kind="invariant">c1 &lt;= 2</label></location>
<init ref="P3_L0"/>
<transition><source ref="P3_L0"/><target ref="P3_L0"/><label kind="guard">c1 &gt;= 0</label><label kind="assignment">c1 = 0</label></transition>
<transition><source ref="P3_L0"/><target ref="P3_L1"/><label kind="guard">c0 &lt;= 6 &amp;&amp; c1 &lt; 6</label><label kind="assignment">c0 = 0</label></transition>
<transition><source ref="P3_L1"/><target ref="P3_L0"/><label kind="guard">c1 &gt;= 1</label><label kind="assignment">c0 = 0, c1 = 0</label></transition>
</template>
<template>
<name>P4</name>
<declaration>clock c0, c1, c2;</declaration>
<location id="P4_L0"><name>L0</name><label kind="invariant">c0 &lt;= 5</label></location>
<location id="P4_L1"><name>L1</name><label kind="invariant">c2 &lt;= 1</label></location>
<location id="P4_L2"><name>L2</name><label kind="invariant">c2 &lt;= 1</label></location>
<init ref="P4_L0"/>
<transition><source ref="P4_L0"/><target ref="P4_L1"/><label kind="guard">c0 &gt;= 2</label><label kind="assignment">c1 = 0, c2 = 0</label></transition>
<transition><source ref="P4_L1"/><target ref="P4_L2"/><label kind="guard">c2 &gt;= 1 &amp;&amp; c0 &lt;= 6</label><label kind="assignment">c1 = 0, c2 = 0</label></transition>
<transition><source ref="P4_L1"/><target ref="P4_L2"/><label kind="guard">g0 &gt;= 2</label><label kind="assignment">c0 = 0, c2 = 0</label></transition>
<transition><source ref="P4_L2"/><target ref="P4_L2"/><label kind="guard">c2 &gt;= 1</label><label kind="assignment">c0 = 0, c2 = 0</label></transition>
<transition><source ref="P4_L0"/><target ref="P4_L0"/><label kind="guard">c1 &gt; 1</label><label kind="synchronisation">a0?</label><label kind="assignment">c2 = 0</label></transition>
</template>
<template>
<name>P5</name>
<declaration>clock c0, c1, c2, c3;</declaration>
<location id="P5_L0"><name>L0</name><label kind="invariant">c2 &lt;= 6</label></location>
<location id="P5_L1"><name>L1</name><label kind="invariant">g0 &lt;= 3</label></location>
<init ref="P5_L0"/>
<transition><source ref="P5_L0"/><target ref="P5_L1"/><label kind="guard">c2 &gt;= 6</label><label kind="assignment">c1 = 0, c2 = 0, g0 = 0</label></transition>
<transition><source ref="P5_L1"/><target ref="P5_L1"/><label kind="guard">g0 &gt;= 1 &amp;&amp; c2 &lt;= 4</label><label kind="assignment">c0 = 0, c1 = 0, g0 = 0</label></transition>
</template>
<template>
<name>P6</name>
<declaration>clock c0, c1, c2;</declaration>
<location id="P6_L0"><name>L0</name><label kind="invariant">c0 &lt;= 6</label></location>
<location id="P6_L1"><name>L1</name><label kind="invariant">c2 &lt;= 4</label></location>
<init ref="P6_L0"/>
<transition><source ref="P6_L0"/><target ref="P6_L1"/><label kind="guard">c0 &gt;= 4</label><label kind="assignment">c2 = 0</label></transition>
<transition><source ref="P6_L0"/><target ref="P6_L0"/><label kind="guard">c0 &gt; 2 &amp;&amp; c1 &gt; 0</label></transition>
<transition><source ref="P6_L1"/><target ref="P6_L0"/><label kind="guard">c2 &gt;= 0</label><label kind="assignment">c1 = 0, g0 = 0</label></transition>
</template>
<system>system P0, P1, P2, P3, P4, P5, P6;</system>
</nta>
)xml";
}

}  // namespace verifiertest
