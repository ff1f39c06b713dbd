#pragma once

// Comparison of test matrices with readable failure output: the rows,
// infinity as "inf". (Printing Matrix through gtest would clash with the
// byte dump that other test files instantiate for it.)

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "MatrixFixture.h"

namespace zones::test {

inline std::string describe(const Matrix& m) {
    std::ostringstream out;
    out << "dim " << m.dim << " {";
    for (int i = 0; i < m.dim; ++i) {
        out << (i == 0 ? " [" : ", [");
        for (int j = 0; j < m.dim; ++j) {
            if (j > 0) out << ' ';
            if (m(i, j) == kInfinity) {
                out << "inf";
            } else {
                out << m(i, j);
            }
        }
        out << ']';
    }
    out << " }";
    return out.str();
}

inline ::testing::AssertionResult sameZone(const Matrix& actual, const Matrix& expected) {
    if (actual == expected) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "\n  actual   " << describe(actual) << "\n  expected "
                                         << describe(expected);
}

}  // namespace zones::test
