#pragma once

// The query as the model checker sees it: which property to check, where the
// search starts, and where the verdict, the traces and the progress go. The
// server implements it; the checker never learns more of the server.

#include <cstdint>

#include "base/Object.h"
#include "lang/Expression.h"
#include "model/GlobalState.h"
#include "search/lists/Statistics.h"
#include "search/trace/Trace.h"

namespace verifier {

// The property types, as the parser's quantifiers become them.
enum PropertyType : int32_t {
    kAlways = 0,          // A[] f
    kReachable = 1,       // E<> f
    kPossiblyAlways = 2,  // E[] f
    kEventually = 3,      // A<> f
    kLeadsTo = 4,         // f --> g
};

// The outcomes a check reports through AbstractJob::setResult.
enum JobResult : int32_t {
    kUndecided = 1,
    kSatisfied = 2,
    kNotSatisfied = 3,
    kMaybe = 4,
};

class AbstractJob : public base::Object {
public:
    // The path from the initial state to what was found, and the loop of a
    // liveness or leads-to counterexample (empty for reachability).
    virtual void setTraces(search::TraceHandle prefix, search::TraceHandle loop) = 0;
    // One of JobResult.
    virtual void setResult(int result) = 0;
    // One of PropertyType.
    virtual int getPropertyType() const = 0;
    // The quantified property: operand 0 is the state formula; for leads-to
    // operands 0 and 1 are the two formulas.
    virtual VORN::expression_t getExpression() const = 0;
    // The collector the search reports to, or null for none.
    virtual search::StatisticsCollector* getStatistics() const = 0;
    // Called once per transition the search takes, unless it is silent.
    virtual void progress() = 0;
    // Overwrites `state` with the state the search starts from.
    virtual void initialiseState(model::GlobalState* state) = 0;
    // Reports a condition that ends the check; never returns (the server's
    // job throws).
    [[noreturn]] virtual void error(const char* text) = 0;
};

}  // namespace verifier
