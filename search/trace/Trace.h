#pragma once

#include <deque>

#include "base/Object.h"
#include "model/Edge.h"

namespace search {

// An iterator over a sequence of transitions (steps), as rebuilt from the
// trace store. `current` is defined only while `atEnd` is false.
class Trace : public base::Object {
public:
    // Positions on the first step.
    virtual void reset() = 0;
    // Advances one step.
    virtual void next() = 0;
    // The number of steps.
    virtual int length() = 0;
    virtual model::ConstEdgeArray current() = 0;
    // No step left.
    virtual bool atEnd() = 0;
};

using TraceHandle = base::Handle<Trace>;

// No step at all.
class NullTrace : public Trace {
public:
    void reset() override {}
    void next() override {}
    int length() override { return 0; }
    model::ConstEdgeArray current() override;
    bool atEnd() override { return true; }
};

// A single step.
class OneStepTrace : public Trace {
public:
    explicit OneStepTrace(model::ConstEdgeArray step) : step_(step) {}
    void reset() override { done_ = false; }
    void next() override { done_ = true; }
    int length() override { return 1; }
    model::ConstEdgeArray current() override { return step_; }
    bool atEnd() override { return done_; }

private:
    model::ConstEdgeArray step_;
    bool done_ = false;
};

// Steps copied out of a trace store, so that the trace stays valid when the
// store changes.
class MTSTrace : public Trace {
public:
    void pushFront(model::ConstEdgeArray step) { steps_.push_front(step); }
    void reset() override { position_ = 0; }
    void next() override {
        if (!atEnd()) ++position_;
    }
    int length() override { return static_cast<int>(steps_.size()); }
    model::ConstEdgeArray current() override { return steps_[position_]; }
    bool atEnd() override { return position_ >= steps_.size(); }

private:
    std::deque<model::ConstEdgeArray> steps_;
    size_t position_ = 0;
};

// One non-empty trace followed by another.
class ConcatTrace : public Trace {
public:
    ConcatTrace(TraceHandle first, TraceHandle second);
    void reset() override;
    void next() override;
    int length() override { return first_->length() + second_->length(); }
    model::ConstEdgeArray current() override { return part_->current(); }
    bool atEnd() override { return !part_; }

private:
    TraceHandle first_;
    TraceHandle second_;
    TraceHandle part_;  // the part being walked, null past the end
};

// `first` followed by `second`; when one of them has no step, the other one
// itself. The result is positioned on its first step.
TraceHandle concatTraces(TraceHandle first, TraceHandle second);

}  // namespace search
