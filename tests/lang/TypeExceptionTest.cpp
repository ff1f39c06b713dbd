/*
 * Checks that the exception formats its message like printf, limits it to 255 characters and puts
 * its type name in front when streamed.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "lang/TypeException.h"

namespace {

TEST(TypeException, FormatsAndCutsTo255Characters) {
    std::string name(300, 'n');
    VORN::TypeException longOne("Duplicate definition of %s", name.c_str());
    // The fixed text has 24 characters and the name 300, so 324 are cut to 255.
    EXPECT_EQ(std::string(longOne.what()).size(), 255u);
    VORN::TypeException shortOne("Duplicate definition of %s", "x");
    std::ostringstream out;
    out << shortOne;
    EXPECT_EQ(out.str(), "TypeException: Duplicate definition of x");
}

}  // namespace
