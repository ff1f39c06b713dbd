#pragma once

// Hand-built systems whose states a deadlock helper is asked about: starts
// the clock difference diagram package for the system's clocks and makes
// helpers for it; stops the package again after each test.

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "model/fixtures/ModelTest.h"
#include "search/JobOptionKeys.h"
#include "search/deadlock/DeadlockHelper.h"
#include "zones/Cdd.h"

namespace deadlocktest {

// Constraints as text for a failure message: "x1-x0<=3 x0-x2<-1 ".
inline std::string text(const std::vector<zones::constraint_t>& constraints) {
    std::ostringstream out;
    for (const zones::constraint_t& c : constraints)
        out << "x" << c.i << "-x" << c.j << (zones::boundIsStrict(c.bound) ? "<" : "<=")
            << zones::boundConstant(c.bound) << " ";
    return out.str();
}

// n compared with a constant, for systems with one bounded integer n.
struct IntegerTest {
    fixtures::Compare compare;
    int constant;

    bool holds(int value) const {
        switch (compare) {
            case fixtures::Compare::Less: return value < constant;
            case fixtures::Compare::LessEqual: return value <= constant;
            case fixtures::Compare::Equal: return value == constant;
            case fixtures::Compare::NotEqual: return value != constant;
            case fixtures::Compare::GreaterEqual: return value >= constant;
            case fixtures::Compare::Greater: return value > constant;
        }
        return false;
    }
};

// A test as text for a failure message, "n<=1 ", or nothing.
inline std::string text(const std::optional<IntegerTest>& test) {
    static const char* const kSymbols[] = {"<", "<=", "==", "!=", ">=", ">"};
    if (!test) return "";
    return std::string("n") + kSymbols[static_cast<int>(test->compare)] + std::to_string(test->constant) + " ";
}

class DeadlockHelperTest : public fixtures::ModelTest {
protected:
    void TearDown() override {
        dropSystem();
        ModelTest::TearDown();
    }

    // Lets go of the helpers (the caller's handles first), the system and
    // the package, so that a new system can be built.
    void dropSystem() {
        system = nullptr;
        zones::ddDone();
    }

    // Builds the system described to `model` and starts the package for
    // its clocks.
    void buildSystem() {
        system = model.buildPrepared();
        ASSERT_EQ(zones::ddInit(64, 10000, 10000), 0);
        zones::ddSetCollectHook(nullptr);
        zones::ddSetRehashHook(nullptr);
        zones::ddAddClocks(model::ClockInfo::size());
    }

    // A helper for the system, set up and initialised.
    base::Handle<search::DeadlockHelper> makeHelper(search::DeadlockLimits limits = {}) {
        base::Handle<search::DeadlockHelper> helper(new search::DeadlockHelper(limits));
        base::setOption(*helper, search::keys::SYSTEM, system.get());
        helper->init();
        return helper;
    }

    base::Handle<model::System> system;
};

// A test that builds a system of its own for each case and asks one helper,
// `helper`, about it.
class SystemPerCaseTest : public DeadlockHelperTest {
protected:
    void TearDown() override {
        helper = nullptr;
        DeadlockHelperTest::TearDown();
    }

    // Lets go of the helper and the previous case's system, and starts an
    // empty `model` for the next case to describe. A fixture that keeps
    // helpers of its own lets go of them before.
    void startModel() {
        helper = nullptr;
        dropSystem();
        model::clearGlobalTables();
        model = fixtures::HandBuiltSystem();
    }

    // Builds the system described to `model` and `helper` for it.
    void buildSystemAndHelper() {
        buildSystem();
        helper = makeHelper();
    }

    base::Handle<search::DeadlockHelper> helper;
};

}  // namespace deadlocktest
