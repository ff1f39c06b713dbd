/*
 * Broadcasts to, and finally deletes, the members of a singly linked list that grows at its head.
 */
#include "pipeline/ConnectableCollection.h"

namespace pipeline {

// If the allocation throws, head_ is unchanged and the unique_ptr in add still owns the member,
// which is why add releases it only afterwards.
void ConnectableCollection::push(Connectable* member) { head_ = new Node{head_, member}; }

void ConnectableCollection::clear() {
    while (head_ != nullptr) {
        Node* node = head_;
        head_ = node->next;
        delete node->member;
        delete node;
    }
}

void ConnectableCollection::init() {
    for (Node* node = head_; node != nullptr; node = node->next) node->member->init();
}

void ConnectableCollection::finish() {
    for (Node* node = head_; node != nullptr; node = node->next) node->member->finish();
}

void ConnectableCollection::setProperty(const char* key, const void* value) {
    for (Node* node = head_; node != nullptr; node = node->next) node->member->setProperty(key, value);
}

}  // namespace pipeline
