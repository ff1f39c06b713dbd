#pragma once

#include <cstdint>

namespace base {

// Root of the long-lived, shared objects of the system. An object counts the
// handles that hold it and deletes itself when the last one lets go.
class Object {
public:
    Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() = default;

    // Deletes `object` through its virtual destructor; a null object is a no-op.
    // Static so that a null pointer never becomes the receiver of a member call.
    static void destroy(Object* object) { delete object; }

    // Counts one more holder.
    void addReference() { ++referenceCount_; }

    // Counts one holder less and returns the new count; at 0 the object is
    // destroyed and must not be touched again.
    int32_t release() {
        int32_t left = --referenceCount_;
        if (left == 0) destroy(this);
        return left;
    }

    int32_t referenceCount() const { return referenceCount_; }

private:
    int32_t referenceCount_ = 0;
};

// A counted handle to an Object (or subclass T). Copying counts the object
// once more; destroying or reassigning the handle releases it.
template <class T>
class Handle {
public:
    Handle() = default;
    Handle(T* object) : object_(object) { acquire(object_); }  // NOLINT: implicit by design
    Handle(const Handle& other) : object_(other.object_) { acquire(object_); }
    Handle(Handle&& other) noexcept : object_(other.object_) { other.object_ = nullptr; }
    template <class U>
    Handle(const Handle<U>& other) : object_(other.get()) { acquire(object_); }
    ~Handle() { releaseObject(object_); }

    // The new object is counted before the old one is released, so that
    // `h = h` and `h = h->child` (a child only h's object keeps alive) stay valid.
    Handle& operator=(T* object) {
        acquire(object);
        T* old = object_;
        object_ = object;
        releaseObject(old);
        return *this;
    }
    Handle& operator=(const Handle& other) { return *this = other.object_; }
    Handle& operator=(Handle&& other) noexcept {
        if (this != &other) {
            T* old = object_;
            object_ = other.object_;
            other.object_ = nullptr;
            releaseObject(old);
        }
        return *this;
    }

    T* get() const { return object_; }
    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }
    explicit operator bool() const { return object_ != nullptr; }
    bool operator==(const Handle& other) const { return object_ == other.object_; }
    bool operator==(const T* other) const { return object_ == other; }

    // Lets go of the object and leaves the handle null.
    void reset() { *this = static_cast<T*>(nullptr); }

private:
    static void acquire(T* object) {
        if (object) static_cast<Object*>(object)->addReference();
    }
    static void releaseObject(T* object) {
        if (object) static_cast<Object*>(object)->release();
    }

    T* object_ = nullptr;
};

}  // namespace base
