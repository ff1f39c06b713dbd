#pragma once

// Models loaded from XML and checked by a model checker, as the server does
// it: the record, the checker built from it, a property builder per property
// and a job that starts the search from the initial state.

#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "base/Object.h"
#include "lang/TimedAutomataSystem.h"
#include "verifier/AbstractJob.h"
#include "verifier/ModelChecker.h"
#include "verifier/Options.h"
#include "verifier/PropertyEntry.h"
#include "zones/Dbm.h"

namespace verifiertest {

// The search options the server starts with.
verifier::Options builtInOptions();

// The small model of the protocol tests (clock x, int i, P: A (x <= 5) ->
// B on x >= 2 doing i = 1, x = 0) as an XML document; each field changes one
// part of it.
struct SmallDocument {
    std::string declaration = "clock x;\nint i;";
    std::string templateHead;  // after the template's name: parameters, declarations
    std::string invariant = "x &lt;= 5";
    std::string guard = "x &gt;= 2";
    std::string assignment = "i = 1, x = 0";
    std::string beforeSystem;  // instantiations
    std::string system = "system P;";

    std::string text() const;
};

// The model in which the first edge's update cannot be evaluated: P: A
// (x <= 1) -> B doing i = 1 / j, A -> C.
std::string evaluationFailureDocument();

// A model whose deadlocked part is too large to be cut into states: clocks
// x, y; P: A (x <= 150) -> D (x <= 150) resetting y, D -> C (committed) -> B
// on x == 3k + 1 or on y == 3k + 1 for each k up to 49. In C time cannot
// pass, so its deadlocked part is 0 <= y <= x <= 150 without 50 lines
// across each clock: 1326 zones, more than a deadlocked part may have.
std::string manyDeadlockedZonesDocument();

// Loads the document into a new record; std::runtime_error when it does not
// load or has errors.
std::unique_ptr<VORN::TimedAutomataSystem> loadModel(const std::string& document);

// A start state as a client's startState gives it: the local location of
// each process, the zone where every clock is at least 0 cut by the
// constraints (x_i - x_j bounded by a raw bound), and the integer values
// (the initial ones when empty).
struct StartState {
    std::vector<int> locations;
    std::vector<zones::constraint_t> zone;
    std::vector<int32_t> integers;
};

// Thrown by the job's error.
class JobError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The job of one property entry: it starts the search from the system's
// initial state, or from `start` when one is given, and counts its progress
// calls.
class EntryJob : public verifier::AbstractJob {
public:
    EntryJob(base::Handle<model::System> system, const verifier::PropertyEntry& entry,
             const StartState* start = nullptr);

    void setTraces(search::TraceHandle prefix, search::TraceHandle loop) override;
    void setResult(int value) override { result = value; }
    int getPropertyType() const override { return entry_.type; }
    VORN::expression_t getExpression() const override { return entry_.expression; }
    search::StatisticsCollector* getStatistics() const override { return nullptr; }
    void progress() override { ++progressCalls; }
    void initialiseState(model::GlobalState* state) override;
    [[noreturn]] void error(const char* text) override;

    int result = 0;
    int progressCalls = 0;
    search::TraceHandle prefix;

private:
    base::Handle<model::System> system_;
    verifier::PropertyEntry entry_;
    const StartState* start_;
};

// A block of options for a parameterised test: its name, and the
// representation, order and trace option.
using OptionBlock = std::tuple<const char*, int, int, int>;

// The built-in options with the block's.
inline verifier::Options optionsOf(const OptionBlock& block) {
    verifier::Options options = builtInOptions();
    options.representation = std::get<1>(block);
    options.order = std::get<2>(block);
    options.trace = std::get<3>(block);
    return options;
}

// A test's setting of the checker (one of its `...ForTests` pointers) in
// force for as long as it lives: `slot` points at a copy of `*value`, or
// stays null where `value` is; null again afterwards.
template <typename Setting>
class SettingInForce {
public:
    SettingInForce(const Setting*& slot, const Setting* value) : slot_(slot) {
        if (value == nullptr) return;
        value_ = *value;
        slot_ = &value_;
    }
    ~SettingInForce() { slot_ = nullptr; }
    SettingInForce(const SettingInForce&) = delete;
    SettingInForce& operator=(const SettingInForce&) = delete;

private:
    const Setting*& slot_;
    Setting value_{};
};

// A loaded model and its checker.
class CheckedModel {
public:
    CheckedModel(const std::string& document, const verifier::Options& options);
    ~CheckedModel();

    // Parses the property and checks it: "T", "F" or "M", or the text of the
    // first error the property builder recorded. Exceptions of the check
    // pass through.
    std::string check(const std::string& property);
    // The job of the last check.
    const EntryJob& lastJob() const { return *job_; }
    EntryJob& lastJob() { return *job_; }
    // Every later check starts from `start`, as after a client's startState
    // (std::invalid_argument when a location or value is out of range, or the
    // zone is empty or beyond the word).
    void startFrom(StartState start);

    std::unique_ptr<VORN::TimedAutomataSystem> record;
    base::Handle<verifier::ModelChecker> checker;

private:
    base::Handle<EntryJob> job_;
    std::unique_ptr<StartState> start_;
};

// The state formula of `E<> formula`, compiled by the model's checker
// (std::runtime_error with the first error where it has one).
model::TCTLExpressionHandle compileFormula(CheckedModel& checked, const std::string& formula);

}  // namespace verifiertest
