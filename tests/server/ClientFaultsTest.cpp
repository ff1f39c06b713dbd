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
using namespace compiler;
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

// Limits of the model, its options and its text are named with the prefix
// "CAUGHT EXCEPTION: "; clock values past what a zone holds, which a
// client's state can bring, are an answer about that state, without it.
TEST(ClientFaults, EachClassTheClientCanCauseIsAnsweredWithItsWholeMessage) {
    const std::string longMessage = "Array index out of range " + std::string(300, 'x');
    const std::string caught = "CAUGHT EXCEPTION: ";
    const struct {
        const char* name;
        std::function<void()> work;
        std::string reply;
    } cases[] = {
        {"SystemException",
         [] { throw verifier::SystemException("%s", "Cannot find slowest or fastest trace for models with difference constraints."); },
         caught + "Cannot find slowest or fastest trace for models with difference constraints."},
        {"RuntimeError", [] { throw RuntimeError("Cannot handle systems with more than %d clocks", 254); },
         caught + "Cannot handle systems with more than 254 clocks"},
        {"ClockBoundsTooLarge", [] { throw ClockBoundsTooLarge(); }, "Clock bounds too large for the zone library"},
        {"CannotEvaluateExpression", [] { throw CannotEvaluateExpression("Division by zero %s%n", 12); },
         caught + "Division by zero %s%n"},
        {"CannotEvaluateExpression beyond 255 characters", [&] { throw CannotEvaluateExpression(longMessage.c_str(), 0); },
         caught + longMessage},
        {"TypeException", [] { throw VORN::TypeException("%s", "Model text too large"); }, caught + "Model text too large"},
        {"XmlStructureError", [] { throw VORN::XmlStructureError("Unknown tag in XML file"); },
         caught + "Unknown tag in XML file"},
        {"UndefinedRangeException", [] { throw UndefinedRangeException(); }, caught + "UndefinedRangeException"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Answered run = runAnswering(c.work);
        EXPECT_FALSE(run.finished);
        EXPECT_EQ(run.output, "error\n" + c.reply + "\n.\n");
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
