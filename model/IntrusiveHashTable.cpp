/*
 * Chains callers' nodes through their own next field, so the table allocates only its bucket array
 * and never frees a node. The top bits of a node's stored hash choose its bucket, so that hash
 * must not change while the node is linked. Insertion doubles the array once there are more than
 * two nodes per bucket on average.
 */
#include "model/IntrusiveHashTable.h"

#include "base/Bug.h"

namespace model {

using base::Bug;

IntrusiveHashTable::IntrusiveHashTable(int bits) {
    if (bits < 1 || bits > 30) throw Bug("IntrusiveHashTable with %d bits", bits);
    // With 4 bits there are 16 buckets, the 33rd node triggers growth, and a shift of 28 leaves
    // the top 4 bits of the hash.
    bucketCount_ = 1 << bits;
    threshold_ = 2 * bucketCount_;
    shift_ = 32 - bits;
    buckets_ = new Node*[bucketCount_]();
}

IntrusiveHashTable::~IntrusiveHashTable() { delete[] buckets_; }

void IntrusiveHashTable::insert(Node* node) {
    Node*& head = buckets_[bucketOf(node->hash)];
    node->next = head;
    head = node;
    if (++count_ > threshold_) grow();
}

void IntrusiveHashTable::remove(Node* node) {
    // Points at the pointer that leads to the node, so the first node of a bucket is unlinked like
    // one further down.
    Node** link = &buckets_[bucketOf(node->hash)];
    while (*link != node) {
        if (*link == nullptr) throw Bug("IntrusiveHashTable::remove of a node not in the table");
        link = &(*link)->next;
    }
    *link = node->next;
    node->next = nullptr;
    --count_;
}

IntrusiveHashTable::Node* IntrusiveHashTable::takeBucket(int index) {
    Node* first = buckets_[index];
    buckets_[index] = nullptr;
    // The chain stays linked for the caller to walk.
    for (Node* node = first; node != nullptr; node = node->next) --count_;
    return first;
}

void IntrusiveHashTable::clear() {
    for (int index = 0; index < bucketCount_; ++index) buckets_[index] = nullptr;
    count_ = 0;
}

void IntrusiveHashTable::grow() {
    // Nodes of old bucket i land in new bucket 2i or 2i + 1, each pushed at
    // the front, so the order within a new bucket is the reverse of the old.
    int newShift = shift_ - 1;
    int newCount = bucketCount_ * 2;
    // Allocated before any node is relinked, so a failed allocation leaves the old buckets whole.
    Node** newBuckets = new Node*[newCount]();
    for (int index = 0; index < bucketCount_; ++index) {
        Node* node = buckets_[index];
        while (node != nullptr) {
            Node* next = node->next;
            Node*& head = newBuckets[node->hash >> newShift];
            node->next = head;
            head = node;
            node = next;
        }
    }
    delete[] buckets_;
    buckets_ = newBuckets;
    bucketCount_ = newCount;
    threshold_ *= 2;
    shift_ = newShift;
}

}  // namespace model
