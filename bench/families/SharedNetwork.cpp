// The team's shared benchmark network six-processes-21-clocks.xml (kept
// here whole): a random network of six
// small processes over 21 clocks, two global and the rest local, without
// clock differences, free of deadlock. Its plain property
// `E<> P0.L0 && P0.L1` holds in no state. The rounds of its deadlock check
// answer in about 15 times the plain search, where the search over exact
// zones costs many times that: the network on which a round budget that
// handed the check to the exact search made it ten times slower.

#include <string>

#include "bench/families/FamilyModels.h"

namespace families {

// The argument has no effect: every size yields the same text. The raw literal keeps quotes and
// line breaks as they stand, but `<` and `&` in labels must stay escaped for XML, and the XML
// declaration must follow the opening parenthesis at once, since XML allows nothing before it.
// Updates keep the bounded integers in range, which an edit must preserve: `(v0 - (-2) + 1) % 5 +
// (-2)` shifts -2..2 to 0..4, steps and shifts back, so 1 gives 2 and 2 wraps to -2; `w = -3 - w`
// in P3 swaps -1 and -2; P4 lowers v0 only under `v0 > -2`.
std::string sixProcesses21Clocks(int) {
    return R"xml(<?xml version="1.0" encoding="utf-8"?>
<nta>
<declaration>// six processes, 21 clocks, no clock differences; free of deadlock
clock x0, x1;
int[-2,2] v0 = 0;
chan c0, c1;</declaration>
<template>
<name>P0</name>
<declaration>clock y0, y1, y2;
int[1,3] w = 1;</declaration>
<location id="id0_0">
<name>L0</name>
<label kind="invariant">y0 &lt; 5</label>
</location>
<location id="id0_1">
<name>L1</name>
</location>
<location id="id0_2">
<name>L2</name>
</location>
<init ref="id0_0"/>
<transition>
<source ref="id0_0"/>
<target ref="id0_1"/>
<label kind="guard">v0 &lt; 3</label>
<label kind="synchronisation">c1?</label>
</transition>
<transition>
<source ref="id0_1"/>
<target ref="id0_2"/>
<label kind="assignment">v0 = -1, x1 = 0, y1 = 0</label>
</transition>
<transition>
<source ref="id0_2"/>
<target ref="id0_0"/>
<label kind="guard">w == 2</label>
<label kind="assignment">x1 = 0, y0 = 0, y2 = 0</label>
</transition>
</template>
<template>
<name>P1</name>
<declaration>clock y0, y1, y2, y3;
int[0,1] w = 0;</declaration>
<location id="id1_0">
<name>L0</name>
<label kind="invariant">x1 &lt;= 3 &amp;&amp; y1 &lt;= 5</label>
</location>
<location id="id1_1">
<name>L1</name>
</location>
<location id="id1_2">
<name>L2</name>
<label kind="invariant">y1 &lt;= 1</label>
</location>
<init ref="id1_0"/>
<transition>
<source ref="id1_0"/>
<target ref="id1_1"/>
<label kind="guard">y2 &gt;= 0 &amp;&amp; y3 &gt; 4 &amp;&amp; w &gt; v0</label>
<label kind="assignment">x0 = 0, y0 = 5, y3 = 0</label>
</transition>
<transition>
<source ref="id1_1"/>
<target ref="id1_2"/>
<label kind="assignment">w = 1 - w, x0 = 0, x1 = 0, y0 = 0, y1 = 0, y2 = 0, y3 = 0</label>
</transition>
<transition>
<source ref="id1_1"/>
<target ref="id1_0"/>
<label kind="guard">x0 &gt;= 1</label>
<label kind="assignment">x1 = 0, y0 = 0, y1 = 0, y2 = 4</label>
</transition>
<transition>
<source ref="id1_0"/>
<target ref="id1_0"/>
<label kind="assignment">x0 = 0, x1 = 0, y0 = 0, y1 = w, y2 = 0, y3 = 0</label>
</transition>
</template>
<template>
<name>P2</name>
<declaration>clock y0, y1, y2, y3;
int[0,3] w = 0;</declaration>
<location id="id2_0">
<name>L0</name>
<label kind="invariant">y0 &lt;= 1</label>
</location>
<location id="id2_1">
<name>L1</name>
<label kind="invariant">y1 &lt;= 1</label>
</location>
<init ref="id2_0"/>
<transition>
<source ref="id2_0"/>
<target ref="id2_1"/>
<label kind="guard">x1 &lt;= 2 &amp;&amp; v0 != w</label>
<label kind="assignment">x0 = 0, y0 = 0, y1 = 0</label>
</transition>
<transition>
<source ref="id2_1"/>
<target ref="id2_0"/>
<label kind="guard">y1 &lt;= 4</label>
</transition>
<transition>
<source ref="id2_1"/>
<target ref="id2_1"/>
</transition>
<transition>
<source ref="id2_1"/>
<target ref="id2_0"/>
<label kind="guard">y0 &gt; 6 &amp;&amp; x1 &gt; 3 &amp;&amp; v0 &gt;= -2</label>
<label kind="assignment">w = (w + 1) % 4, v0 = (v0 - (-2) + 1) % 5 + (-2)</label>
</transition>
<transition>
<source ref="id2_0"/>
<target ref="id2_1"/>
<label kind="synchronisation">c1!</label>
<label kind="assignment">y1 = 0</label>
</transition>
</template>
<template>
<name>P3</name>
<declaration>clock y0, y1, y2;
int[-2,-1] w = -1;</declaration>
<location id="id3_0">
<name>L0</name>
<label kind="invariant">x0 &lt;= 1 &amp;&amp; y2 &lt;= 4</label>
</location>
<location id="id3_1">
<name>L1</name>
<label kind="invariant">y0 &lt;= 6 &amp;&amp; y1 &lt;= 4</label>
</location>
<location id="id3_2">
<name>L2</name>
<label kind="invariant">y2 &lt;= 5</label>
</location>
<init ref="id3_0"/>
<transition>
<source ref="id3_0"/>
<target ref="id3_1"/>
<label kind="guard">x0 &lt; 6 &amp;&amp; x0 &lt; 5 &amp;&amp; w == v0</label>
<label kind="assignment">v0 = 2, w = -3 - w</label>
</transition>
<transition>
<source ref="id3_1"/>
<target ref="id3_2"/>
<label kind="assignment">v0 = (v0 - (-2) + 1) % 5 + (-2)</label>
</transition>
<transition>
<source ref="id3_2"/>
<target ref="id3_2"/>
<label kind="synchronisation">c1!</label>
<label kind="assignment">w = -1, v0 = 0 - v0, y2 = 0</label>
</transition>
<transition>
<source ref="id3_1"/>
<target ref="id3_0"/>
<label kind="guard">y1 &lt;= 2</label>
<label kind="synchronisation">c1?</label>
<label kind="assignment">v0 = -1, y2 = 0</label>
</transition>
<transition>
<source ref="id3_2"/>
<target ref="id3_1"/>
<label kind="synchronisation">c1?</label>
<label kind="assignment">y0 = 0, y1 = 0, y2 = 0</label>
</transition>
<transition>
<source ref="id3_2"/>
<target ref="id3_2"/>
<label kind="assignment">v0 = -1, w = -1, x0 = 3, x1 = 0, y0 = 0, y2 = 0</label>
</transition>
<transition>
<source ref="id3_2"/>
<target ref="id3_2"/>
<label kind="synchronisation">c0?</label>
</transition>
</template>
<template>
<name>P4</name>
<declaration>clock y0, y1, y2;
int[1,2] w = 1;</declaration>
<location id="id4_0">
<name>L0</name>
<label kind="invariant">y0 &lt;= 3</label>
</location>
<location id="id4_1">
<name>L1</name>
<label kind="invariant">x1 &lt;= 4</label>
</location>
<init ref="id4_0"/>
<transition>
<source ref="id4_0"/>
<target ref="id4_1"/>
<label kind="guard">v0 != -2</label>
<label kind="assignment">x1 = 0, y0 = 0, y1 = 0, y2 = 0</label>
</transition>
<transition>
<source ref="id4_1"/>
<target ref="id4_0"/>
<label kind="guard">y2 &lt;= 4 &amp;&amp; w &lt;= v0</label>
</transition>
<transition>
<source ref="id4_0"/>
<target ref="id4_0"/>
<label kind="synchronisation">c1?</label>
</transition>
<transition>
<source ref="id4_0"/>
<target ref="id4_1"/>
<label kind="guard">x1 &gt;= 4 &amp;&amp; v0 &gt; -2</label>
<label kind="assignment">w = (w - (1) + 1) % 2 + (1), v0 = v0 - 1, x1 = 0, y1 = 0, y2 = 0</label>
</transition>
<transition>
<source ref="id4_1"/>
<target ref="id4_0"/>
<label kind="synchronisation">c0?</label>
<label kind="assignment">w = (w - (1) + 1) % 2 + (1)</label>
</transition>
</template>
<template>
<name>P5</name>
<declaration>clock y0, y1, y2;
int[0,4] w = 0;</declaration>
<location id="id5_0">
<name>L0</name>
</location>
<location id="id5_1">
<name>L1</name>
<label kind="invariant">x1 &lt; 6</label>
</location>
<location id="id5_2">
<name>L2</name>
<label kind="invariant">y0 &lt;= 4 &amp;&amp; x1 &lt; 5</label>
<committed/>
</location>
<init ref="id5_0"/>
<transition>
<source ref="id5_0"/>
<target ref="id5_1"/>
<label kind="guard">y2 &lt;= 3</label>
<label kind="assignment">w = (w + 1) % 5</label>
</transition>
<transition>
<source ref="id5_1"/>
<target ref="id5_2"/>
<label kind="guard">y0 &gt; 4 &amp;&amp; w &lt; 1</label>
<label kind="synchronisation">c0!</label>
<label kind="assignment">x0 = 0, x1 = 0, y0 = 0, y1 = 0, y2 = 0</label>
</transition>
<transition>
<source ref="id5_2"/>
<target ref="id5_1"/>
<label kind="guard">x0 &lt;= 3 &amp;&amp; w != 3</label>
<label kind="assignment">x1 = 3</label>
</transition>
<transition>
<source ref="id5_0"/>
<target ref="id5_0"/>
<label kind="guard">x1 &lt; 3</label>
<label kind="synchronisation">c0!</label>
<label kind="assignment">v0 = (v0 - (-2) + 1) % 5 + (-2), w = 1</label>
</transition>
</template>
<system>system P0, P1, P2, P3, P4, P5;</system>
</nta>
)xml";
}

}  // namespace families
