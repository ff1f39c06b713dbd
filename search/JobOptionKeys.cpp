/*
 * Defines the key objects that tell the settings sent through setProperty apart. A component
 * compares the incoming key with these and, on a match, reads the untyped value through the key,
 * whose template argument gives the type; ExpansionFilter2::setProperty does so for the list
 * factory. With constinit, a key that needed initialisation at run time would not compile.
 */
#include "search/JobOptionKeys.h"

namespace search::keys {

// Constant-initialised, so that every key is usable from any other static
// initialiser.

constinit const base::OptionKey<const bool> EXTRAPOLATE_LU("old-quelbine:EXTRAPOLATE_LU");
// Names no value type, unlike the option keys around it.
constinit const base::ReservedKey EDGESELECTOR("old-quelbine:EDGESELECTOR");
constinit const base::OptionKey<StatisticsCollector> STATISTICS("old-quelbine:STATISTICS");
constinit const base::OptionKey<int (*)(const model::GlobalState*)> PRIORITYFUNCTION("old-quelbine:PRIORITYFUNCTION");
constinit const base::OptionKey<const void> RANDOMISE("old-quelbine:RANDOMISE");
constinit const base::OptionKey<const int> PASSEDSIZE("old-quelbine:PASSEDSIZE");
constinit const base::OptionKey<const bool> REDUCE("old-quelbine:REDUCE");
constinit const base::ReservedKey PRUNE_SATISFYING_STATES("old-quelbine:PRUNE_SATISFYING_STATES");
constinit const base::ReservedKey SORT("old-quelbine:SORT");
constinit const base::ReservedKey REMAINING("old-quelbine:REMAINING");
constinit const base::OptionKey<model::CostFunction> PRUNING("old-quelbine:PRUNING");
constinit const base::OptionKey<model::CostFunction> SUPCOST("old-quelbine:SUPCOST");
constinit const base::OptionKey<model::CostFunction> INFCOST("old-quelbine:INFCOST");
constinit const base::OptionKey<verifier::AbstractJob> JOB("old-quelbine:JOB");
constinit const base::OptionKey<const int32_t> MINCOST("old-quelbine:MINCOST");
constinit const base::OptionKey<model::TCTLExpression> EXPRESSION("old-quelbine:EXPRESSION");
constinit const base::OptionKey<const bool> REUSE("old-quelbine:REUSE");
constinit const base::OptionKey<const bool> SILENT("old-quelbine:SILENT");
constinit const base::OptionKey<const bool> STOP("old-quelbine:STOP");
constinit const base::OptionKey<TraceStore> TRACESTORE("old-quelbine:TRACESTORE");
constinit const base::OptionKey<const NormalisationInfo> EXPRESSION_INFO("old-quelbine:EXPRESSION_INFO");
constinit const base::OptionKey<PassedWaitingList> PWLIST("old-quelbine:PWLIST");
// Reading this key gives the function pointer itself, not a pointer to one: ExpansionFilter2 tests
// the result for null and then calls it.
constinit const base::OptionKey<std::unique_ptr<PassedWaitingList> (*)()> PWLISTFACTORY("old-quelbine:PWLISTFACTORY");
constinit const base::OptionKey<PassedList> PASSEDLIST("old-quelbine:PASSEDLIST");
constinit const base::OptionKey<std::unique_ptr<PassedList> (*)()> PASSEDLISTFACTORY("old-quelbine:PASSEDLISTFACTORY");
constinit const base::OptionKey<model::System> SYSTEM("old-quelbine:SYSTEM");
// The flags lie row after row in one vector: with 3 clocks, the flag of location 2 and clock 1,
// both counted from 0, is at index 2 * 3 + 1 = 7.
constinit const base::OptionKey<const std::vector<uint8_t>> CROSSED_CONSTANTS("zelkor:CROSSED_CONSTANTS");
// The type is not const because receivers write through it: leaveOut and cutToTheRange record in
// the object that states were dropped or cut.
constinit const base::OptionKey<LateStates> LATE_STATES("zelkor:LATE_STATES");
constinit const base::OptionKey<const long> STOP_PAST_VISITED("zelkor:STOP_PAST_VISITED");
constinit const base::OptionKey<const int32_t> LOOSENED_QUESTIONS("zelkor:LOOSENED_QUESTIONS");

}  // namespace search::keys
