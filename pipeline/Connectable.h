#pragma once

#include "base/Bug.h"
#include "base/OptionKey.h"

namespace pipeline {

// Common face of every search component: configured with job option keys,
// prepared before a run and closed after it. Keys are compared by address,
// never by content; the key fixes what `value` points to. Unknown keys are
// ignored.
class Connectable {
public:
    virtual ~Connectable() = default;
    // Called once the properties are set and the chain is wired, before the first put.
    virtual void init() {}
    // Called after the last item of a run.
    virtual void finish() {}
    virtual void setProperty(const char* key, const void* value) {}

    // Sets an option through setProperty with a value of the key's type.
    template <class Value>
    void setOption(const base::OptionKey<Value>& key, typename base::OptionKey<Value>::Argument value) {
        base::setOption(*this, key, value);
    }
};

// Receives items. True means the item was accepted, false refused; what a
// refusal obliges the caller to do is the contract of the component pair.
template <class T>
class Sink : public virtual Connectable {
public:
    virtual bool put(T* item) = 0;
};

// Hands out items: false when there is none.
template <class U>
class Source : public virtual Connectable {
public:
    virtual bool tryGet(U* out) = 0;
};

// Produces items of type U into a connected sink. Not a Connectable: a
// filter is configured through its sink side.
template <class U>
class Generator {
public:
    virtual ~Generator() = default;
    virtual void connect(Sink<U>* next) = 0;
};

template <class A, class B>
class Filter : public Sink<A>, public Generator<B> {};

// A filter that keeps its (not owned) output sink; a second connect replaces the first.
template <class A, class B>
class AbstractFilter : public Filter<A, B> {
public:
    void connect(Sink<B>* next) override { output = next; }

protected:
    Sink<B>* output = nullptr;
};

// Holds items put into it and hands them out again.
template <class T, class U>
class Buffer : public Sink<T>, public Source<U> {
public:
    virtual int size() = 0;
};

// Wires a chain whose stages may be absent: with a null `next` the stage is
// skipped and `generator` is returned unchanged; otherwise `generator` is
// connected to `next`, whose generator side is returned for the next stage.
template <class T>
Generator<T>* chain(Generator<T>* generator, Filter<T, T>* next) {
    if (next == nullptr) return generator;
    generator->connect(next);
    return next;
}

// A stage that changes the item type cannot be skipped.
template <class A, class B>
Generator<B>* chain(Generator<A>* generator, Filter<A, B>* next) {
    if (next == nullptr) throw base::Bug("pipeline: a stage that changes the item type is missing");
    generator->connect(next);
    return next;
}

}  // namespace pipeline
