/*
 * Builds, copies and compares zones held in one block, the dimension word and then the matrix.
 * Both factories check the dimension before they size or touch memory, then run the private
 * constructor by placement new. Matrix operations go to the dbm functions, plain copies and
 * comparisons to the word primitives.
 */
#include "zones/Region.h"

#include <new>

#include "base/Bug.h"
#include "zones/Words.h"

using base::Bug;

namespace zones {

namespace {

void checkDimension(int dim) {
    if (dim < 1 || dim > kMaxDimension)
        throw Bug("Zone dimension %d is outside 1..%d", dim, kMaxDimension);
}

std::size_t boundCount(int dim) { return static_cast<std::size_t>(dim) * static_cast<std::size_t>(dim); }

}  // namespace

region::region(int dim, bool init) : dimension_(dim) {
    if (init) dbmInit(bounds(), dim);
}

region* region::create(int dim, bool init) {
    checkDimension(dim);
    // sizeof(region) covers the dimension word alone, so the matrix needs its room here: dimension
    // 3 takes 10 words, 40 bytes.
    void* memory = ::operator new(static_cast<std::size_t>(size(dim)) * sizeof(int32_t));
    return new (memory) region(dim, init);
}

region* region::construct(int dim, bool init, void* memory) {
    checkDimension(dim);
    if (memory == nullptr) return nullptr;
    return new (memory) region(dim, init);
}

void region::destroy(region* zone) {
    if (zone != nullptr) ::operator delete(static_cast<void*>(zone));
}

region& region::operator=(const region& other) {
    copyWords(bounds(), other.bounds(), boundCount(other.dimension_));
    return *this;
}

bool region::operator==(const region& other) const {
    // Dimensions go first: the short circuit keeps the comparison from reading past a smaller
    // matrix.
    return dimension_ == other.dimension_ &&
           wordArraysEqual(bounds(), other.bounds(), boundCount(dimension_));
}

region* region::clone() const {
    region* copy = create(dimension_, false);
    copyWords(copy->bounds(), bounds(), boundCount(dimension_));
    return copy;
}

region* region::cloneRelaxedUp() const {
    region* copy = clone();
    try {
        dbmRelax(copy->bounds(), dimension_, 0);
    } catch (...) {
        // Nothing else owns the copy yet, so it would leak.
        destroy(copy);
        throw;
    }
    return copy;
}

bool region::intersect(const region& other) {
    if (dbmIntersect(bounds(), other.bounds(), dimension_)) return true;
    // The other entries stay as dbmIntersect left them.
    bounds()[0] = kLtZero;
    return false;
}

void region::setZero() { fillWords(bounds(), boundCount(dimension_), kLeZero); }

relation_t region::relation(const region& other) const {
    return dbmRelation(bounds(), other.bounds(), dimension_);
}

}  // namespace zones
