/*
 * Loads small XML models, checks properties on them and gives each outcome as a short text. A
 * CheckedModel loads the record, builds the checker from it and, for each property, has a new
 * builder parse the text and wraps the resulting entry in an EntryJob. The job supplies the first
 * state of the search and receives the result and the trace, which stay readable until the next
 * check. A start state is validated once in startFrom; later jobs only point at it and apply it
 * without testing it again.
 */
#include "CheckerFixture.h"

#include "lang/xml/ModelLoading.h"
#include "model/RuntimeError.h"
#include "model/Process.h"
#include "verifier/PropertyBuilder.h"

namespace verifiertest {

verifier::Options builtInOptions() {
    verifier::Options options{};  // every other field 0
    options.representation = 1;
    options.reduction = 1;
    options.passedSetSize = 134217728;
    return options;
}

// The fields are pasted in unescaped, so a caller writes x &lt;= 5 as the defaults do. An empty
// invariant, guard or assignment still leaves its label element, with no text in it.
std::string SmallDocument::text() const {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<nta>\n<declaration>" + declaration +
           "</declaration>\n<template>\n<name>P</name>\n" + templateHead +
           "<location id=\"id0\">\n<name>A</name>\n<label kind=\"invariant\">" + invariant +
           "</label>\n</location>\n<location id=\"id1\">\n<name>B</name>\n</location>\n<init ref=\"id0\"/>\n"
           "<transition>\n<source ref=\"id0\"/>\n<target ref=\"id1\"/>\n<label kind=\"guard\">" +
           guard + "</label>\n<label kind=\"assignment\">" + assignment + "</label>\n</transition>\n</template>\n" +
           beforeSystem + "<system>" + system + "</system>\n</nta>\n";
}

// j has no initial value and no edge assigns it, so it is 0 and 1 / j divides by zero. The edge to
// C has no update and can be taken without evaluating anything.
std::string evaluationFailureDocument() {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<nta>\n<declaration>clock x;\nint i;\nint j;</declaration>\n"
           "<template>\n<name>P</name>\n"
           "<location id=\"a\"><name>A</name><label kind=\"invariant\">x &lt;= 1</label></location>\n"
           "<location id=\"b\"><name>B</name></location>\n<location id=\"c\"><name>C</name></location>\n"
           "<init ref=\"a\"/>\n"
           "<transition><source ref=\"a\"/><target ref=\"b\"/>"
           "<label kind=\"assignment\">i = 1 / j</label></transition>\n"
           "<transition><source ref=\"a\"/><target ref=\"c\"/></transition>\n"
           "</template>\n<system>system P;</system>\n</nta>\n";
}

std::string manyDeadlockedZonesDocument() {
    std::string edges;
    // The guards name the values 1, 4, ..., 148, which cut the range 0 to 150 of a clock into 51
    // intervals. Since y is reset on the way to D, y never exceeds x, so only pairs whose y
    // interval is not above the x interval count: 51 * 52 / 2 = 1326.
    for (const char* clock : {"x", "y"})
        edges += std::string("<transition><source ref=\"c\"/><target ref=\"b\"/>") +
                 "<label kind=\"select\">k : int[0,49]</label><label kind=\"guard\">" + clock +
                 " == 3 * k + 1</label></transition>\n";
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<nta>\n<declaration>clock x, y;\nint i;</declaration>\n"
           "<template>\n<name>P</name>\n"
           "<location id=\"a\"><name>A</name><label kind=\"invariant\">x &lt;= 150</label></location>\n"
           "<location id=\"d\"><name>D</name><label kind=\"invariant\">x &lt;= 150</label></location>\n"
           "<location id=\"c\"><name>C</name><committed/></location>\n"
           "<location id=\"b\"><name>B</name></location>\n<init ref=\"a\"/>\n"
           "<transition><source ref=\"a\"/><target ref=\"d\"/><label kind=\"assignment\">y = 0</label></transition>\n"
           "<transition><source ref=\"d\"/><target ref=\"c\"/></transition>\n" +
           edges + "</template>\n<system>system P;</system>\n</nta>\n";
}

std::unique_ptr<VORN::TimedAutomataSystem> loadModel(const std::string& document) {
    auto record = std::make_unique<VORN::TimedAutomataSystem>();
    // A return of 0 is not enough: errors noted in the record also count as a failed load, and all
    // their messages go into the exception.
    if (VORN::loadXmlBuffer(document.c_str(), *record, true) != 0 || record->errorsPresent()) {
        std::string errors;
        for (const VORN::diagnostic_t& error : record->getErrors()) errors += error.message + "\n";
        throw std::runtime_error("The model does not load:\n" + errors);
    }
    return record;
}

// The entry is copied, so the job does not need the builder it came from. The start state is only
// pointed at and must outlive the job; null means the system's own initial state.
EntryJob::EntryJob(base::Handle<model::System> system, const verifier::PropertyEntry& entry, const StartState* start)
    : system_(std::move(system)), entry_(entry), start_(start) {}

// Only the prefix is kept; the loop trace is dropped.
void EntryJob::setTraces(search::TraceHandle prefixTrace, search::TraceHandle) { prefix = prefixTrace; }

// Begins with a full copy of the initial state, so whatever the start state leaves out keeps its
// initial value.
void EntryJob::initialiseState(model::GlobalState* state) {
    model::GlobalState* initial = system_->initialState();
    state->assign(*initial);
    initial->release();
    if (start_ == nullptr) return;
    for (size_t process = 0; process < start_->locations.size(); ++process)
        state->setLocation(static_cast<int>(process),
                           system_->process(static_cast<int>(process)).location(start_->locations[process]));
    // The zone of the initial state is replaced before the constraints cut it; otherwise they
    // would only narrow the initial one. The result of constrain is not looked at, because
    // startFrom has already tried the same constraints.
    zones::dbmInit(state->zone().bounds(), state->zone().dimension());
    if (!start_->zone.empty()) state->constrain(start_->zone.data(), static_cast<int>(start_->zone.size()));
    // Fewer values than integers are allowed: with one value given for two integers, the second
    // keeps its initial value.
    for (size_t k = 0; k < start_->integers.size(); ++k) state->integers()[k] = start_->integers[k];
}

// Must leave by an exception, since the declaration promises that it does not return.
void EntryJob::error(const char* text) { throw JobError(text); }

CheckedModel::CheckedModel(const std::string& document, const verifier::Options& options)
    : record(loadModel(document)), checker(new verifier::ModelChecker(record.get(), options)) {}

// The job goes first, while the start state it points to and the checker still exist, then the
// checker, before the record it was built from.
CheckedModel::~CheckedModel() {
    job_.reset();
    checker.reset();
}

std::string CheckedModel::check(const std::string& property) {
    // As the server does: nothing of the last request is held when the next
    // starts, so its code can go.
    job_.reset();
    base::Handle<verifier::PropertyBuilder> builder = checker->getPropertyBuilder();
    builder->parse(property);
    // A property that does not parse is an ordinary answer here, not an exception. No job exists
    // after this return or the next, so lastJob may be called only once a property has got as far
    // as the checker.
    if (const VORN::diagnostic_t* error = builder->firstRequestError(); error != nullptr) return error->message;
    if (builder->getProperties().size() != 1) return "Can only handle one property at a time";
    job_ = new EntryJob(checker->getSystem(), builder->getProperties().front(), start_.get());
    // The job has its own copy of the entry, so the builder can be given up before the search
    // starts.
    builder.reset();
    checker->check(job_.get());
    switch (job_->result) {
        case verifier::kSatisfied:
            return "T";
        case verifier::kNotSatisfied:
            return "F";
        case verifier::kMaybe:
            return "M";
        default:
            return "result " + std::to_string(job_->result);
    }
}

// Everything is tested before start_ changes, so a rejected start state leaves the former one in
// force.
void CheckedModel::startFrom(StartState start) {
    model::System& system = *checker->getSystem();
    if (static_cast<int>(start.locations.size()) != system.processCount())
        throw std::invalid_argument("a start state needs a location per process");
    for (size_t process = 0; process < start.locations.size(); ++process)
        if (start.locations[process] < 0 ||
            start.locations[process] >= system.process(static_cast<int>(process)).locationCount())
            throw std::invalid_argument("no such location");
    // A scratch state on which the zone is built in the same steps as in
    // EntryJob::initialiseState, so that an unusable one is found here and not during a check.
    model::GlobalState* state = system.initialState();
    zones::dbmInit(state->zone().bounds(), state->zone().dimension());
    bool nonEmpty = false;
    try {
        // No constraints means the whole zone, which is not empty. Where constrain throws for a
        // bound that is too large, nonEmpty stays false, so both cases end in the same exception
        // below.
        nonEmpty = start.zone.empty() || state->constrain(start.zone.data(), static_cast<int>(start.zone.size()));
    } catch (const model::ClockBoundsTooLarge&) {
    }
    // The count is read while the state is still held; the exceptions wait until after the
    // release, so that a rejected start state does not keep it.
    const bool valuesFit = static_cast<int>(start.integers.size()) <= state->integerCount();
    state->release();
    if (!nonEmpty) throw std::invalid_argument("the start zone is empty or beyond the word");
    if (!valuesFit) throw std::invalid_argument("more values than integers");
    start_ = std::make_unique<StartState>(std::move(start));
}

// The builder parses whole properties, so the formula is wrapped in one and taken out of the
// resulting entry. Errors are thrown, unlike in check, because the return value has no room for a
// text.
model::TCTLExpressionHandle compileFormula(CheckedModel& checked, const std::string& formula) {
    base::Handle<verifier::PropertyBuilder> builder = checked.checker->getPropertyBuilder();
    builder->parse("E<> " + formula);
    if (const VORN::diagnostic_t* error = builder->firstRequestError(); error != nullptr)
        throw std::runtime_error(formula + ": " + error->message);
    return builder->getProperties().front().formula;
}

}  // namespace verifiertest
