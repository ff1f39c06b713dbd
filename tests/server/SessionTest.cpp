// Runs the protocol sessions of sessions/ that need no address-space limit
// (see SessionFiles.h; those with one run in tests/server/limits).
#include <gtest/gtest.h>

#include <string>

#include "tests/server/SessionFiles.h"

namespace {

class Session : public testing::TestWithParam<std::string> {};

TEST_P(Session, RepliesByteForByte) {
    server_test::checkSession(ZELKOR_SERVER_PATH, ZELKOR_SESSIONS_DIR, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Protocol, Session,
                         testing::ValuesIn(server_test::sessionNames(ZELKOR_SESSIONS_DIR, false)),
                         server_test::sessionTestName);

}  // namespace
