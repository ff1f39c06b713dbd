#include "verifier/SearchLists.h"

#include "base/Bug.h"
#include "base/Object.h"
#include "search/lists/BitStateHashingPassedWaitingList.h"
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
    // Released at process exit when a model checker is still alive then.
    base::Handle<System> sweepLineSystem;
};

ListSettings& settings() {
    static ListSettings values;
    return values;
}

[[noreturn]] void representationNotSupported() { throw Bug("Representation not supported"); }

int orderKind(int order) {
    switch (order) {
        case 0:
            return search::QueueOrderKind;
        case 1:
        case 2:
            return search::StackOrderKind;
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

}  // namespace

void setListOptions(const Options& options) {
    settings().representation = options.representation;
    settings().order = options.order;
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
    const int kind = orderKind(settings().order);
    if (representation == kUnderApproximation) return search::makeBitStateHashingPassedWaitingList(kind);
    if (representation < 0) representationNotSupported();
    const int setKind = representation == kOverApproximation ? kConvexHullSet : kStorageSet;
    const System* system = settings().sweepLineSystem.get();
    if (!sweepLineDisabled() && hasProgressMeasures(system))
        return withReduce(search::makeSweepLinePassedWaitingList(kind, setKind, system->progressMeasures()),
                          representation);
    return withReduce(search::makeSimplePassedWaitingList(kind, setKind), representation);
}

bool keepsPassedStates(search::PassedWaitingList* list) {
    return dynamic_cast<search::SweepLinePassedWaitingList<search::StateKey>*>(list) == nullptr;
}

}  // namespace verifier
