#pragma once

#include <memory>

#include "pipeline/Connectable.h"

namespace pipeline {

// Owns a set of components and broadcasts init, finish and setProperty to
// them, walking from the most recently added member to the first one.
class ConnectableCollection {
public:
    ConnectableCollection() = default;
    ConnectableCollection(const ConnectableCollection&) = delete;
    ConnectableCollection& operator=(const ConnectableCollection&) = delete;
    ~ConnectableCollection() { clear(); }

    // Takes ownership of `member`, puts it at the front and returns it, for
    // wiring; null is ignored.
    template <class Member>
    Member* add(std::unique_ptr<Member> member) {
        Member* added = member.get();
        if (added == nullptr) return nullptr;
        push(added);
        member.release();
        return added;
    }
    // Deletes every member, front first, and leaves the collection empty.
    void clear();

    void init();
    void finish();
    void setProperty(const char* key, const void* value);

private:
    void push(Connectable* member);

    struct Node {
        Node* next;
        Connectable* member;
    };
    Node* head_ = nullptr;
};

// A filter made of owned members; init, finish and setProperty go to all of them.
template <class A, class B>
class CompoundFilter : public AbstractFilter<A, B> {
public:
    void init() override { members.init(); }
    void finish() override { members.finish(); }
    void setProperty(const char* key, const void* value) override { members.setProperty(key, value); }

protected:
    ConnectableCollection members;
};

}  // namespace pipeline
