#pragma once

// A matrix of raw bounds owned by a test, with entry access by clock pair.

#include <initializer_list>
#include <vector>

#include "zones/Dbm.h"

namespace zones::test {

struct Matrix {
    int dim;
    std::vector<raw_t> entries;

    explicit Matrix(int dimension) : dim(dimension), entries(dimension * dimension) {
        dbmInit(entries.data(), dim);
    }

    raw_t& operator()(int i, int j) { return entries[i * dim + j]; }
    raw_t operator()(int i, int j) const { return entries[i * dim + j]; }
    raw_t* data() { return entries.data(); }
    const raw_t* data() const { return entries.data(); }

    // The initial zone constrained by every (i, j, bound), closed.
    static Matrix closedFrom(int dim, std::initializer_list<constraint_t> constraints) {
        Matrix m(dim);
        for (const constraint_t& c : constraints) m(c.i, c.j) = c.bound;
        dbmClose(m.data(), dim);
        return m;
    }

    bool operator==(const Matrix& other) const = default;
};

}  // namespace zones::test
