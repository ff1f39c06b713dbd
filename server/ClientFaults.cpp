#include "server/ClientFaults.h"

#include "compiler/ExpressionAnalyser.h"
#include "lang/TypeException.h"
#include "lang/xml/XmlStructureError.h"
#include "model/DisjunctiveForm.h"
#include "model/RuntimeError.h"
#include "search/deadlock/DeadlockTooLarge.h"
#include "verifier/SystemException.h"

using namespace model;
using namespace compiler;

namespace server {

void writeErrorReply(FILE* out, const char* message) { std::fprintf(out, "error\n%s\n.\n", message); }

void writeCaughtException(FILE* out, const char* message) {
    std::fputs("error\nCAUGHT EXCEPTION: ", out);
    std::fputs(message, out);
    std::fputs("\n.\n", out);
}

// Every exception class a client's input can raise, and only those.
void answerClientFault(FILE* out) {
    try {
        throw;
    } catch (const verifier::SystemException& error) {
        // A fastest trace asked of a model with difference constraints.
        writeCaughtException(out, error.what());
    } catch (const PropertyTooLarge& error) {
        // The property's own fault, answered as its parse errors are.
        writeErrorReply(out, error.what());
    } catch (const ClockBoundsTooLarge& error) {
        // Clock values past what a zone holds, met where the simulator runs
        // the model on a state (a client's state near the top of the range,
        // or a clock the model never resets): an answer about that state,
        // as a check's verdict M is, and no fault of the server's.
        writeErrorReply(out, error.what());
    } catch (const search::DeadlockTooLarge& error) {
        // A state whose deadlocked part is past its limits: an answer about
        // that state, as the one above.
        writeErrorReply(out, error.what());
    } catch (const RuntimeError& error) {
        // A limit of the runtime model: clocks, locations, difference
        // constraints.
        writeCaughtException(out, error.what());
    } catch (const CannotEvaluateExpression& error) {
        // The model's or the property's code failed where it is evaluated
        // outside a search (array sizes, ranges, initial values).
        writeCaughtException(out, error.what());
    } catch (const VORN::TypeException& error) {
        // A text the scanner refused as a whole ("Model text too large").
        writeCaughtException(out, error.what());
    } catch (const VORN::XmlStructureError& error) {
        writeCaughtException(out, error.what());
    } catch (const UndefinedRangeException& error) {
        // The analyser asked for the range of something the model leaves
        // without one.
        writeCaughtException(out, error.what());
    }
}

}  // namespace server
