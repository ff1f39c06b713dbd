#pragma once

// Drawing the random families' networks from a fixed seed.

#include <random>

namespace families {

// Draws from the generator alone, with no distribution objects, whose
// results the standard leaves to each library: a seed gives the same
// network on every machine.
class Draw {
public:
    explicit Draw(unsigned seed) : generator_(seed) {}
    // A number in [low, high].
    int between(int low, int high) {
        return low + static_cast<int>(generator_() % static_cast<unsigned>(high - low + 1));
    }
    bool oneIn(int n) { return between(1, n) == 1; }

private:
    std::mt19937 generator_;
};

}  // namespace families
