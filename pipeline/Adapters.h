#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "pipeline/Connectable.h"

namespace pipeline {

// Passes items on unchanged, asking an observer before and after.
template <class T>
class ObservableFilter : public AbstractFilter<T, T> {
public:
    class Observer {
    public:
        virtual ~Observer() = default;
        // False keeps the item from being forwarded.
        virtual bool before(T* item) { return true; }
        // Maps the output's answer to this filter's answer.
        virtual bool after(bool accepted) { return accepted; }
    };

    explicit ObservableFilter(Observer* observer) : observer_(observer) {}

    bool put(T* item) override {
        if (!observer_->before(item)) return false;
        return observer_->after(this->output->put(item));
    }

private:
    Observer* observer_;  // not owned
};

// A sink that calls a function object with each item and returns its answer.
template <class F, class T>
class FunctionToSinkAdapter : public Sink<T> {
public:
    explicit FunctionToSinkAdapter(F function) : function_(std::move(function)) {}
    bool put(T* item) override { return function_(item); }

private:
    F function_;
};

template <class T, class F>
std::unique_ptr<FunctionToSinkAdapter<F, T>> makeSinkAdapter(F function) {
    return std::make_unique<FunctionToSinkAdapter<F, T>>(std::move(function));
}

// Hands each item to every connected sink in connection order, stopping at
// the first refusal. Accepts exactly when every sink accepted (so an empty
// While accepts everything). The sinks are not owned and are configured by
// their owners.
template <class T>
class While : public Filter<T, T> {
public:
    bool put(T* item) override {
        for (Sink<T>* sink : sinks_) {
            if (!sink->put(item)) return false;
        }
        return true;
    }
    // Appends `next` to the sinks.
    void connect(Sink<T>* next) override { sinks_.push_back(next); }
    // Forgets every sink.
    void clear() { sinks_.clear(); }

private:
    std::vector<Sink<T>*> sinks_;
};

}  // namespace pipeline
