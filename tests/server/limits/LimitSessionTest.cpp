// Runs the protocol sessions of sessions/ that have a NAME.limit file: the
// server under a limit of address space (see SessionFiles.h).
#include <gtest/gtest.h>

#include <string>

#include "tests/server/SessionFiles.h"

namespace {

class Session : public testing::TestWithParam<std::string> {};

TEST_P(Session, RepliesByteForByte) {
    server_test::checkSession(ZELKOR_SERVER_PATH, ZELKOR_SESSIONS_DIR, GetParam());
}

INSTANTIATE_TEST_SUITE_P(AddressSpaceLimit, Session,
                         testing::ValuesIn(server_test::sessionNames(ZELKOR_SESSIONS_DIR, true)),
                         server_test::sessionTestName);

}  // namespace
