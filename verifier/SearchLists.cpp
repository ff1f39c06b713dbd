#include "verifier/SearchLists.h"

#include "base/Bug.h"
#include "base/Object.h"
#include "search/lists/BitStateHashingPassedWaitingList.h"
#include "search/lists/RacingPassedWaitingList.h"
#include "base/OptionKey.h"
#include "search/JobOptionKeys.h"
#include "search/lists/SimplePassedWaitingList.h"
#include "search/lists/SweepLinePassedWaitingList.h"
#include "search/lists/WaitingOrder.h"
#include "verifier/Switches.h"

using namespace model;
using base::Bug;

namespace verifier {

namespace {

// The set kinds of the list factories.
constexpr int kStorageSet = 0;
constexpr int kConvexHullSet = 1;

struct ListSettings {
    int representation = 0;
    int order = 0;
    int trace = 0;
    // Released at process exit when a model checker is still alive then.
    base::Handle<System> sweepLineSystem;
};

ListSettings& settings() {
    static ListSettings values;
    return values;
}

[[noreturn]] void representationNotSupported() { throw Bug("Representation not supported"); }

// How a list of the options waits.
enum class Waiting { kQueue, kStack, kRace };

Waiting waitingOf(int order, int trace) {
    switch (order) {
        case 0:
            return Waiting::kQueue;
        case 1:
        case 2:
            if (plainDepthFirstForMeasurements) return Waiting::kStack;
            // A shortest trace is one whatever the order, and breadth first
            // explores no state another order could leave out (see the
            // header): the order decides the cost alone.
            return trace == kShortestTrace ? Waiting::kQueue : Waiting::kRace;
        default:
            throw Bug("Order not supported");
    }
}

bool hasProgressMeasures(const System* system) {
    return system != nullptr && !system->progressMeasures().empty();
}

// Compact storage of states is what representation 1 stands for.
template <class List>
std::unique_ptr<List> withReduce(std::unique_ptr<List> list, int representation) {
    const bool reduce = representation == kCompactRepresentation;
    base::setOption(*list, search::keys::REDUCE, &reduce);
    return list;
}

// A list of the representation that waits in an order of `kind`.
std::unique_ptr<search::PassedWaitingList> listInOrder(int representation, int kind) {
    if (representation == kUnderApproximation) return search::makeBitStateHashingPassedWaitingList(kind);
    const int setKind = representation == kOverApproximation ? kConvexHullSet : kStorageSet;
    const System* system = settings().sweepLineSystem.get();
    if (!sweepLineDisabled() && hasProgressMeasures(system))
        return withReduce(search::makeSweepLinePassedWaitingList(kind, setKind, system->progressMeasures()),
                          representation);
    return withReduce(search::makeSimplePassedWaitingList(kind, setKind), representation);
}

}  // namespace

void setListOptions(const Options& options) {
    settings().representation = options.representation;
    settings().order = options.order;
    settings().trace = options.trace;
}

void setSweepLineSystem(System* system) { settings().sweepLineSystem = system; }

std::unique_ptr<search::PassedList> makePassedList() {
    const int representation = settings().representation;
    switch (representation) {
        case 0:
        case kCompactRepresentation:
        // Not a convex-hull list: a hull of two explored zones would refuse
        // a later state inside it as covered although no state holding its
        // valuations was explored, and a witness starting there would be
        // missed. The over-approximation is still the reachability search's.
        case kOverApproximation:
            return withReduce(search::makeStoragePassedList(), representation);
        case kUnderApproximation:
            return withReduce(search::makeBitStatePassedList(), representation);
        default:
            representationNotSupported();
    }
}

std::unique_ptr<search::PassedWaitingList> makePassedWaitingList() {
    const int representation = settings().representation;
    if (representation > kOverApproximation) representationNotSupported();
    const Waiting waiting = waitingOf(settings().order, settings().trace);
    if (representation < 0) representationNotSupported();
    switch (waiting) {
        case Waiting::kQueue:
            return listInOrder(representation, search::QueueOrderKind);
        case Waiting::kStack:
            return listInOrder(representation, search::StackOrderKind);
        case Waiting::kRace:
            break;
    }
    return std::make_unique<search::RacingPassedWaitingList>(listInOrder(representation, search::StackOrderKind),
                                                             listInOrder(representation, search::QueueOrderKind));
}

bool keepsPassedStates(search::PassedWaitingList* list) {
    if (auto* race = dynamic_cast<search::RacingPassedWaitingList*>(list)) {
        for (int racer = 0; racer < search::RacingPassedWaitingList::kRacers; ++racer)
            if (!keepsPassedStates(&race->racer(racer))) return false;
        return true;
    }
    return dynamic_cast<search::SweepLinePassedWaitingList<search::StateKey>*>(list) == nullptr;
}

}  // namespace verifier
