#pragma once

// Keys with which search components are configured through setProperty.
// A component recognises a key by the address of its constant, never by its
// text, so each key has exactly this one definition. The comment of each key
// says what the value pointer points to.
namespace search::keys {

extern const char EXTRAPOLATE_LU[];            // bool: lower/upper-bound extrapolation
extern const char EDGESELECTOR[];              // never passed
extern const char STATISTICS[];                // StatisticsCollector
extern const char PRIORITYFUNCTION[];          // priority function of a waiting order
extern const char RANDOMISE[];                 // tested for non-null only
extern const char PASSEDSIZE[];                // int: size of the bit-state table
extern const char REDUCE[];                    // bool: store states compactly
extern const char PRUNE_SATISFYING_STATES[];   // never passed
extern const char SORT[];                      // never passed
extern const char REMAINING[];                 // never passed
extern const char PRUNING[];                   // cost function int(const GlobalState*), or null
extern const char SUPCOST[];                   // cost function, or null
extern const char INFCOST[];                   // cost function, or null
extern const char JOB[];                       // the AbstractJob under verification
extern const char MINCOST[];                   // int: lowest goal cost found so far
extern const char EXPRESSION[];                // the property's TCTLExpression
extern const char REUSE[];                     // bool: the reuse option
extern const char SILENT[];                    // bool: no progress reporting
extern const char STOP[];                      // bool true; receivers ignore the value
extern const char TRACESTORE[];                // TraceStore, or null when no trace is wanted
extern const char EXPRESSION_INFO[];           // NormalisationInfo of model and property
extern const char PWLIST[];                    // the PassedWaitingList just created
extern const char PWLISTFACTORY[];             // function returning a new PassedWaitingList*
extern const char PASSEDLIST[];                // the PassedList just created
extern const char PASSEDLISTFACTORY[];         // function returning a new PassedList*
extern const char SYSTEM[];                    // the compiled System (holders keep a counted reference)

}  // namespace search::keys
