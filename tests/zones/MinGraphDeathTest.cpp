// A corrupted encoding ends the process with status 2 and a red message.

#include <gtest/gtest.h>

#include <string>

#include "MatrixFixture.h"
#include "base/Version.h"
#include "zones/MinGraph.h"

namespace zones {
namespace {

using test::Matrix;

// EXPECT_EXIT hands the child's whole stderr to the Eq matcher, so the colour codes, the release
// text and the final newline all have to match exactly.
std::string fatalText(const char* action) {
    return std::string("\033[1;31mZELKOR ") + base::kReleaseText +
           " fatal error: invalid encoded DBM to " + action + "\033[0;0m\n";
}

// The index bit without the minimal-graph bit, dimension 3.
const int32_t kCorrupt[] = {0x00020003, 0, 0, 0, 0, 0, 0, 0};

// Each EXPECT_EXIT runs its statement in a child process, so the test goes on after every exit and
// can try four calls in turn.
TEST(MinGraphDeathTest, CorruptHeaderEndsTheProcessNamingTheOperation) {
    Matrix d(3);
    Matrix scratch(3);
    EXPECT_EXIT(dbmReadMinGraph(scratch.data(), kCorrupt), ::testing::ExitedWithCode(2),
                ::testing::Eq(fatalText("read")));
    EXPECT_EXIT(dbmEqualsMinGraph(d.data(), 3, kCorrupt), ::testing::ExitedWithCode(2),
                ::testing::Eq(fatalText("compare with")));
    EXPECT_EXIT(dbmRelationToMinGraph(d.data(), 3, kCorrupt, scratch.data()),
                ::testing::ExitedWithCode(2), ::testing::Eq(fatalText("compute relation with")));
    // The inclusion-only path, taken without scratch, has to reject the header with the same text
    // as the path above.
    EXPECT_EXIT(dbmRelationToMinGraph(d.data(), 3, kCorrupt, nullptr), ::testing::ExitedWithCode(2),
                ::testing::Eq(fatalText("compute relation with")));
}

}  // namespace
}  // namespace zones
