#pragma once

// The four fuzzing harnesses: each takes one input of arbitrary bytes, runs
// it through one way into the server, and returns 0. Whatever a client may
// send is answered or recorded as an error and never ends a harness; an
// internal fault aborts, so that the fuzzer records the input that found it.
//
// Each input starts from fresh state: everything a harness makes for an
// input is gone when it returns.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzz {

// The bytes are what a client writes to the server's standard input: the
// command loop runs on them in-process, its replies discarded.
int fuzzProtocol(const uint8_t* data, size_t size);

// The bytes, up to their first NUL, are a model document loaded as the
// model commands load it.
int fuzzXml(const uint8_t* data, size_t size);

// The first byte selects the kind of text (parserInputPart) and the syntax
// (parserInputIsOldSyntax); the rest, up to its first NUL, is parsed as
// such: whole models and their parts into a fresh model record, a property
// list through the property builder of a compiled example model
// (examples/delayed_step.xml), whatever the syntax bit says.
int fuzzParser(const uint8_t* data, size_t size);

// The first byte picks a model of stateModelFiles, the second the search
// options (trace, order, representation, zone format, reuse); each further
// command byte picks getInitialState, getTransitions with a state,
// startState with a state and modelCheck, or modelCheck alone, with a
// property of the model's verdict list or one every model can be asked. The
// states are drawn from the bytes that follow: well-formed lines with
// arbitrary numbers most of the time (see stateSession).
int fuzzState(const uint8_t* data, size_t size);

// The models of the state harness, paths from the source folder: the
// examples and the verdict corpus. An input names its model by position.
std::vector<std::string> stateModelFiles();
// The client's side of the session a state input stands for.
std::string stateSession(const uint8_t* data, size_t size);
// How many zero bytes make one state of the model at that position: every
// process in its first location, every clock >= 0, every value at the low
// end of its range.
size_t zeroStateLength(size_t model);

// The parse part and the syntax a parser input's first byte selects: the
// low four bits, taken modulo the thirteen parts, and bit 0x10 for the old
// syntax.
int parserInputPart(uint8_t selector);
bool parserInputIsOldSyntax(uint8_t selector);
// The first byte of a parser input for the part and syntax.
uint8_t parserInputSelector(int part, bool oldSyntax);

}  // namespace fuzz
