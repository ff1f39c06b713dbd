#pragma once

#include <cstdint>

namespace VORN {

// A span of model text: scanner positions of its first and one past its last
// character. Positions grow monotonically within one model record.
struct position_t {
    int32_t start;
    int32_t end;
};

}  // namespace VORN
