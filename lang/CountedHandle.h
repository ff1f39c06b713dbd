#pragma once

#include <cstdint>
#include <utility>

namespace VORN {

// Base of every node shared through a CountedHandle: expressions, types,
// symbols and scopes. The count is a plain integer (the model language runs
// in one thread); the virtual destructor lets a handle free a node whose class
// only its own source file knows.
class CountedNode {
public:
    constexpr CountedNode() = default;
    // For nodes that live for the whole process: a count that handles never
    // bring down to zero.
    constexpr explicit CountedNode(int32_t initialCount) : count_(initialCount) {}
    CountedNode(const CountedNode&) = delete;
    CountedNode& operator=(const CountedNode&) = delete;
    virtual ~CountedNode() = default;

private:
    template <class Node>
    friend class CountedHandle;

    // A new node is counted once, for the handle that receives it.
    int32_t count_ = 1;
};

// One pointer to a shared node of class Node, or null (the empty handle).
// Copying shares the node and counts it once more; destroying or overwriting
// the handle counts it once less, and the last handle frees the node.
//
// Node may be incomplete where handles are copied and destroyed: only the
// source file that defines a node class dereferences it (through node()).
template <class Node>
class CountedHandle {
public:
    constexpr CountedHandle() = default;
    CountedHandle(const CountedHandle& other) noexcept : node_(other.node_) { share(node_); }
    CountedHandle(CountedHandle&& other) noexcept : node_(std::exchange(other.node_, nullptr)) {}
    ~CountedHandle() { release(node_); }

    // The incoming node is read and counted before the old one is released:
    // `e = e[0]` assigns from a handle that lives inside the node being
    // dropped, and self-assignment must leave the node intact.
    CountedHandle& operator=(const CountedHandle& other) noexcept {
        CountedNode* incoming = other.node_;
        share(incoming);
        release(std::exchange(node_, incoming));
        return *this;
    }
    CountedHandle& operator=(CountedHandle&& other) noexcept {
        CountedNode* incoming = std::exchange(other.node_, nullptr);
        release(std::exchange(node_, incoming));
        return *this;
    }

    // True for the empty handle.
    bool empty() const { return node_ == nullptr; }

    // The number of handles sharing the node; 0 for the empty handle.
    int32_t shareCount() const { return node_ ? node_->count_ : 0; }

protected:
    // Takes over the single count of a node just created with new.
    struct Adopt {};
    constexpr CountedHandle(Node* node, Adopt) : node_(node) {}

    // Shares a node that is already held elsewhere: counts it once more.
    struct Share {};
    CountedHandle(Node* node, Share) : node_(node) { share(node_); }

    // The node; only valid where Node is a complete class.
    Node* node() const { return static_cast<Node*>(node_); }

    // Node identity, for the handle classes' comparisons.
    const void* identity() const { return node_; }

private:
    static void share(CountedNode* node) {
        if (node) ++node->count_;
    }
    static void release(CountedNode* node) {
        if (node && --node->count_ == 0) delete node;
    }

    CountedNode* node_ = nullptr;
};

}  // namespace VORN
