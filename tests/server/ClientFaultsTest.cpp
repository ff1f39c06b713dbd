// The one place that tells a failure the client caused, which is answered
// and leaves the server running, from an internal fault, which is not its
// to answer.
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>

#include "base/Bug.h"
#include "compiler/ExpressionAnalyser.h"
#include "lang/Interpreter.h"
#include "lang/TypeException.h"
#include "lang/xml/XmlStructureError.h"
#include "model/RuntimeError.h"
#include "server/ClientFaults.h"
#include "server/ProtocolError.h"
#include "tests/server/MemoryStreams.h"
#include "verifier/SystemException.h"

using namespace model;
using base::Bug;

namespace {

using server_test::Streams;

struct Answered {
    bool finished;
    std::string output;
};

Answered runAnswering(const std::function<void()>& work) {
    Streams streams("");
    const bool finished = server::answeringClientFaults(streams.out, work);
    return {finished, streams.output()};
}

TEST(ClientFaults, EachClassTheClientCanCauseIsAnsweredWithItsWholeMessage) {
    const std::string longMessage = "Array index out of range " + std::string(300, 'x');
    const struct {
        const char* name;
        std::function<void()> work;
        std::string message;
    } cases[] = {
        {"SystemException",
         [] { throw verifier::SystemException("%s", "Cannot find slowest or fastest trace for models with difference constraints."); },
         "Cannot find slowest or fastest trace for models with difference constraints."},
        {"RuntimeError", [] { throw RuntimeError("Cannot handle systems with more than %d clocks", 254); },
         "Cannot handle systems with more than 254 clocks"},
        {"CannotEvaluateExpression", [] { throw CannotEvaluateExpression("Division by zero %s%n", 12); },
         "Division by zero %s%n"},
        {"CannotEvaluateExpression beyond 255 characters", [&] { throw CannotEvaluateExpression(longMessage.c_str(), 0); },
         longMessage},
        {"TypeException", [] { throw VORN::TypeException("%s", "Model text too large"); }, "Model text too large"},
        {"XmlStructureError", [] { throw VORN::XmlStructureError("Unknown tag in XML file"); }, "Unknown tag in XML file"},
        {"UndefinedRangeException", [] { throw UndefinedRangeException(); }, "UndefinedRangeException"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Answered run = runAnswering(c.work);
        EXPECT_FALSE(run.finished);
        EXPECT_EQ(run.output, "error\nCAUGHT EXCEPTION: " + c.message + "\n.\n");
    }
}

TEST(ClientFaults, WorkThatFinishesIsLeftToWriteItsOwnReply) {
    const Answered run = runAnswering([] {});
    EXPECT_TRUE(run.finished);
    EXPECT_EQ(run.output, "");
}

// Internal faults end the server through the command loop; protocol errors
// and running out of memory have replies of their own there.
TEST(ClientFaults, EveryOtherExceptionPassesOnUntouched) {
    const struct {
        const char* name;
        std::function<void()> work;
    } cases[] = {
        {"Bug", [] { throw Bug("Internal error"); }},
        {"logic_error", [] { throw std::logic_error("Positions must be monotonically increasing"); }},
        {"runtime_error", [] { throw std::runtime_error("not one of ours"); }},
        {"InterpreterException", [] { throw VORN::InterpreterException(); }},
        {"ProtocolError", [] { throw ProtocolError("No system received"); }},
        {"InputError", [] { throw InputError("Unknown identifier: y"); }},
        {"bad_alloc", [] { throw std::bad_alloc(); }},
        {"not an exception class", [] { throw 42; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Streams streams("");
        bool passedOn = false;
        try {
            server::answeringClientFaults(streams.out, c.work);
        } catch (...) {
            passedOn = true;
        }
        EXPECT_TRUE(passedOn);
        EXPECT_EQ(streams.output(), "");
    }
}

}  // namespace
