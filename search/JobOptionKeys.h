#pragma once

// Keys with which search components are configured through setProperty.
// Each key is a base::OptionKey over the type of its value: senders pass the
// value with `setOption`, receivers compare the key with `==` and read the
// value with the key's `read`.

#include <cstdint>
#include <memory>
#include <vector>

#include "base/OptionKey.h"
#include "model/GlobalTables.h"

namespace model {
class System;
class TCTLExpression;
}  // namespace model

namespace verifier {
class AbstractJob;
}  // namespace verifier

namespace search {

class LateStates;
class NormalisationInfo;
class PassedList;
class PassedWaitingList;
class StatisticsCollector;
class TraceStore;

namespace keys {

extern const base::OptionKey<const bool> EXTRAPOLATE_LU;              // lower/upper-bound extrapolation
extern const base::OptionKey<StatisticsCollector> STATISTICS;         // the job's collector
extern const base::OptionKey<int (*)(const model::GlobalState*)> PRIORITYFUNCTION;  // priority of a waiting order
extern const base::OptionKey<const void> RANDOMISE;                   // any non-null pointer randomises
extern const base::OptionKey<const int> PASSEDSIZE;                   // size of the bit-state table
extern const base::OptionKey<const bool> REDUCE;                      // store states compactly
extern const base::OptionKey<model::CostFunction> PRUNING;
extern const base::OptionKey<model::CostFunction> SUPCOST;
extern const base::OptionKey<model::CostFunction> INFCOST;
extern const base::OptionKey<verifier::AbstractJob> JOB;              // the job under verification
extern const base::OptionKey<const int32_t> MINCOST;                  // lowest goal cost found so far
extern const base::OptionKey<model::TCTLExpression> EXPRESSION;       // the property's state formula
extern const base::OptionKey<const bool> REUSE;                       // the reuse option
extern const base::OptionKey<const bool> SILENT;                      // no progress reporting
extern const base::OptionKey<const bool> STOP;                        // receivers ignore the value
extern const base::OptionKey<TraceStore> TRACESTORE;                  // null when no trace is wanted
extern const base::OptionKey<const NormalisationInfo> EXPRESSION_INFO;  // clock bounds of model and property
extern const base::OptionKey<PassedWaitingList> PWLIST;               // the list just created
extern const base::OptionKey<std::unique_ptr<PassedWaitingList> (*)()> PWLISTFACTORY; // makes a new list
extern const base::OptionKey<PassedList> PASSEDLIST;                  // the passed list just created
extern const base::OptionKey<std::unique_ptr<PassedList> (*)()> PASSEDLISTFACTORY;    // makes a new passed list
extern const base::OptionKey<model::System> SYSTEM;                   // holders keep a counted reference

// A flag per location and clock, a row per location in the order of
// System::locations() with an entry per clock of the clock table: 1 where
// the lower/upper normalisation crosses the clock's constants (see
// LULocalNormalisationFilter). Named outside the prefix above: it is this
// system's own.
extern const base::OptionKey<const std::vector<uint8_t>> CROSSED_CONSTANTS;

// Where a fastest-trace search drops and remembers the states past the clock
// range (see LateStates); null, as in every other search, for none: a cut
// past the range then throws on. This system's own as well.
extern const base::OptionKey<LateStates> LATE_STATES;

// Where a clause of the formula cuts a state past the zone library's word,
// the query filter asks it of that cut made in 64 bits and loosened above
// this constant, the largest of the model and the formula, and passes on
// the loosened cut where it holds (see QueryFilter); null for none, as
// where either compares two clocks, or where what the filter passes on is
// read for more than its discrete part, trace index and time (a liveness
// search reads its zone). This system's own.
extern const base::OptionKey<const int32_t> LOOSENED_QUESTIONS;

// The search ends, as at keys::STOP, once its list has visited this many
// states (null: no such end). This system's own, like the flags above.
extern const base::OptionKey<const long> STOP_PAST_VISITED;

// Reserved: nothing passes these and no component reads them.
extern const base::ReservedKey EDGESELECTOR;
extern const base::ReservedKey PRUNE_SATISFYING_STATES;
extern const base::ReservedKey SORT;
extern const base::ReservedKey REMAINING;

}  // namespace keys

}  // namespace search
