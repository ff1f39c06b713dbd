#pragma once

// A small model of two processes that synchronise, as an XML document: a
// sender with a parameter, an invariant, a clock and integer guard, a send
// and a clock reset; a receiver with a local variable, an urgent location,
// a receive and a select. Shared by the unit tests and the allocation test.
//
// Compiled: integers n (index 0) and Receiver.got (1); clocks t(0) and x;
// channel go with id 1; processes S (template Sender, limit 2) and
// Receiver.

#include <string>

namespace compiler_test {

inline const std::string kSenderReceiver =
R"(<nta><declaration>clock x; int[0,5] n = 0; chan go;</declaration>
<template><name>Sender</name><parameter>const int limit</parameter>
<location id="s0"><name>Idle</name><label kind="invariant">x &lt;= 3</label></location>
<location id="s1"><name>Sent</name></location><init ref="s0"/>
<transition><source ref="s0"/><target ref="s1"/><label kind="guard">x &gt;= 1 &amp;&amp; n &lt; limit</label>
<label kind="synchronisation">go!</label><label kind="assignment">n = n + 1</label></transition>
<transition><source ref="s1"/><target ref="s0"/><label kind="assignment">x = 0</label></transition></template>
<template><name>Receiver</name><declaration>int[0,10] got = 0;</declaration>
<location id="r0"><name>Wait</name></location><location id="r1"><name>Got</name><urgent/></location><init ref="r0"/>
<transition><source ref="r0"/><target ref="r1"/><label kind="synchronisation">go?</label><label kind="assignment">got++</label></transition>
<transition><source ref="r1"/><target ref="r0"/><label kind="select">i : int[0,1]</label><label kind="assignment">got = got + i</label></transition></template>
<instantiation>S = Sender(2);</instantiation><system>system S, Receiver;</system></nta>)";

}  // namespace compiler_test
