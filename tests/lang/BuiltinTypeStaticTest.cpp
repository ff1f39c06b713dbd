#include <gtest/gtest.h>

#include "lang/Type.h"

namespace {

// A dynamic initialiser of this file copies a built-in type. Whatever order
// the files' initialisers run in, the copy must be the built-in itself.
const VORN::typedesc_t copiedBeforeMain = VORN::typedesc_t::INT;
const bool copiedAsItsOwnBase = copiedBeforeMain.getBase() == VORN::typedesc_t::INT;

TEST(BuiltinType, IsValidInStaticInitialisersOfOtherFiles) {
    EXPECT_FALSE(copiedBeforeMain.empty());
    EXPECT_EQ(copiedBeforeMain, VORN::typedesc_t::INT);
    EXPECT_TRUE(copiedAsItsOwnBase);
    EXPECT_EQ(copiedBeforeMain.toString(), "int");
}

}  // namespace
