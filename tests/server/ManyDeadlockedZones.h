#pragma once

// A model whose deadlocked part is too large to be answered: clocks x, y,
// int i; P: A (x <= 150) -> D (x <= 150) resetting y, D -> C (committed)
// -> B on x == 3k + 1 or on y == 3k + 1 for each k up to 49. In C time
// cannot pass, so the deadlocked part of 0 <= y <= x <= 150 is that
// triangle without 50 lines across each clock: 1326 zones, more than a
// deadlocked part may have.

#include <string>

namespace server_test {

inline const std::string kManyDeadlockedZones = R"(<?xml version="1.0" encoding="utf-8"?>
<nta>
<declaration>clock x, y;
int i;</declaration>
<template>
<name>P</name>
<location id="a"><name>A</name><label kind="invariant">x &lt;= 150</label></location>
<location id="d"><name>D</name><label kind="invariant">x &lt;= 150</label></location>
<location id="c"><name>C</name><committed/></location>
<location id="b"><name>B</name></location>
<init ref="a"/>
<transition><source ref="a"/><target ref="d"/><label kind="assignment">y = 0</label></transition>
<transition><source ref="d"/><target ref="c"/></transition>
<transition><source ref="c"/><target ref="b"/><label kind="select">k : int[0,49]</label><label kind="guard">x == 3 * k + 1</label></transition>
<transition><source ref="c"/><target ref="b"/><label kind="select">k : int[0,49]</label><label kind="guard">y == 3 * k + 1</label></transition>
</template>
<system>system P;</system>
</nta>
)";

// Its reply to newXMLSystem2.
inline const std::string kManyDeadlockedZonesLoaded = "ok\n.\n1\ni .\nt(0) x y .\nP\nP\n.\n.\n";

// C with 0 <= y <= x <= 150 and i = 0, in wire form.
inline const std::string kManyDeadlockedZonesState = "2\n.\n1\n0\n300\n.\n2\n1\n0\n.\n.\n0\n.\n";

}  // namespace server_test
