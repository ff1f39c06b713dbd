#pragma once

#include <cstdint>

namespace model {

// A chained hash table whose nodes belong to the caller. Every node starts
// with the Node header; the caller's payload follows it at its own alignment.
// The table only threads nodes into bucket chains: it never allocates, copies
// or frees a node, and it leaves searching to its users, who walk the chain of
// a hash themselves (`chain`) and compare payloads as they need.
//
// The top bits of a hash choose the bucket, so growing splits every bucket
// into two neighbours. The table doubles when it holds more than twice as
// many nodes as buckets, and never shrinks.
class IntrusiveHashTable {
public:
    struct Node {
        Node* next;
        uint32_t hash;
    };

    // 2^bits empty buckets; bits runs from 1 to 30.
    explicit IntrusiveHashTable(int bits = 12);
    ~IntrusiveHashTable();
    IntrusiveHashTable(const IntrusiveHashTable&) = delete;
    IntrusiveHashTable& operator=(const IntrusiveHashTable&) = delete;

    // Puts the node at the front of the chain of its hash's bucket; grows the
    // table when the count then exceeds the threshold.
    void insert(Node* node);

    // Unlinks a node that is in the table and nulls its link.
    void remove(Node* node);

    // Detaches the whole chain of one bucket and returns its first node (null
    // when the bucket is empty); the count drops by the chain's length.
    Node* takeBucket(int index);

    // Empties every bucket; the nodes are left as they are.
    void clear();

    // The first node of the chain a hash belongs to.
    Node* chain(uint32_t hash) const { return buckets_[bucketOf(hash)]; }
    int bucketOf(uint32_t hash) const { return static_cast<int>(hash >> shift_); }

    Node* const* buckets() const { return buckets_; }
    int bucketCount() const { return bucketCount_; }
    int threshold() const { return threshold_; }
    int shift() const { return shift_; }
    int count() const { return count_; }

private:
    void grow();

    Node** buckets_;
    int bucketCount_;
    int threshold_;
    int shift_;
    int count_ = 0;
};

}  // namespace model
