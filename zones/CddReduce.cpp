// Reduction: drops every interval that no valuation can reach along its
// path, so that an empty diagram comes out as ddFalse.
//
// One constraint graph holds the constraints of the path from the root to
// the node being reduced; each interval tested adds and removes an edge.
// Like apply, the walk keeps one small frame per open level on a reused
// heap stack instead of recursing.

#include "zones/CddConstraintGraph.h"
#include "zones/CddPackage.h"
#include "zones/CddWalk.h"

namespace zones::cdd {
namespace {

struct ReduceFrame {
    ddref_t diagram;  // the node being reduced, with its complement bit
    ddref_t first;    // the low result of a boolean level
    ddref_t current;  // the child of the interval being widened
    std::size_t base;  // work-stack index of this frame's first finished interval
    uint32_t level;
    uint32_t interval;  // the interval whose child is being reduced
    int32_t i;
    int32_t j;
    Stage stage;
    uint8_t edges;  // edges added to the graph for the interval being reduced
    bool changed;   // an interval was dropped or a child reduced to another one
};

std::vector<ReduceFrame> frames;
ConstraintGraph graph;

bool isTerminal(ddref_t diagram) { return levelOf(nodeOf(diagram)) == kTerminalLevel; }

// Whether the interval leading to `child` can be reached with the
// constraint from -> to added to the path. The constraint stays in the
// graph (counted in frame.edges) only when the child has nodes to reduce
// under it.
bool reachable(ReduceFrame& frame, ddref_t child, int from, int to, raw_t bound) {
    if (isTerminal(child)) return graph.admits(from, to, bound);
    if (!graph.addEdge(from, to, bound)) return false;
    ++frame.edges;
    return true;
}

void removeEdges(ReduceFrame& frame) {
    for (; frame.edges > 0; --frame.edges) graph.removeEdge();
}

ddref_t childOf(const ReduceFrame& frame, uint32_t m) {
    return intervalsOf(nodeOf(frame.diagram))[m].child ^ complementBit(frame.diagram);
}

raw_t upperOf(const ReduceFrame& frame, uint32_t m) { return intervalsOf(nodeOf(frame.diagram))[m].upper; }

uint32_t widthOf(const ReduceFrame& frame) { return nodeOf(frame.diagram)->width; }

ddref_t closeList(const ReduceFrame& frame) {
    if (frame.changed) return makeListNode(frame.level, frame.base, frame.current);
    dropList(frame.base, frame.current);
    return frame.diagram;
}

// Opens the frame's node: the first interval reachable along the path, or,
// when only the last one is, that interval's child in place of the node.
Step enter(ReduceFrame& frame) {
    for (;;) {
        const Node* node = nodeOf(frame.diagram);
        if (levelOf(node) == kTerminalLevel) return finish(frame.diagram);
        frame.level = levelOf(node);
        const LevelInfo& info = thePackage.levels[frame.level];
        if (info.type == kBooleanLevel) {
            frame.stage = kLow;
            return call(boolChildren(node)[0] ^ complementBit(frame.diagram));
        }
        frame.i = info.i;
        frame.j = info.j;
        uint32_t last = widthOf(frame) - 1;
        uint32_t m = 0;
        frame.edges = 0;
        while (m < last && !reachable(frame, childOf(frame, m), frame.i, frame.j, upperOf(frame, m))) ++m;
        if (m == last) {
            // The path already implies the last interval's lower limit.
            frame.diagram = childOf(frame, last);
            continue;
        }
        frame.interval = m;
        frame.changed = m > 0;
        frame.base = scratchTop();
        frame.stage = kFirst;
        return call(childOf(frame, m));
    }
}

// Goes on with the interval after frame.interval, or closes the node.
Step nextInterval(ReduceFrame& frame) {
    uint32_t m = frame.interval + 1;
    if (m == widthOf(frame)) return finish(closeList(frame));
    // The upper limits rise, so the interval is reachable when its lower
    // limit is consistent with the path.
    ddref_t child = childOf(frame, m);
    if (!reachable(frame, child, frame.j, frame.i, boundNegation(upperOf(frame, m - 1)))) {
        frame.changed = true;
        return finish(closeList(frame));
    }
    // Consistent, as the lower limit is; were it not, the child would only
    // be reduced under fewer constraints.
    if (boundIsFinite(upperOf(frame, m))) reachable(frame, child, frame.i, frame.j, upperOf(frame, m));
    frame.interval = m;
    frame.stage = kNext;
    return call(child);
}

Step stepDifference(ReduceFrame& frame, ddref_t value) {
    ddref_t original = childOf(frame, frame.interval);
    removeEdges(frame);
    if (frame.stage == kFirst) {
        if (value == ddNull) return finish(ddNull);
        refNode(nodeOf(value));
        frame.current = value;
    } else {
        if (value == ddNull) {
            dropList(frame.base, frame.current);
            return finish(ddNull);
        }
        if (value != frame.current) {
            scratchPush(frame.current, upperOf(frame, frame.interval - 1));
            refNode(nodeOf(value));
            frame.current = value;
        }
    }
    if (value != original) frame.changed = true;
    return nextInterval(frame);
}

Step stepBoolean(ReduceFrame& frame, ddref_t value) {
    if (frame.stage == kLow) {
        if (value == ddNull) return finish(ddNull);
        refNode(nodeOf(value));
        frame.first = value;
        frame.stage = kHigh;
        return call(boolChildren(nodeOf(frame.diagram))[1] ^ complementBit(frame.diagram));
    }
    return finish(makeBoolNodeOfHeldLow(frame.level, frame.first, value));
}

Step step(ReduceFrame& frame, ddref_t value) {
    switch (frame.stage) {
        case kStart:
            return enter(frame);
        case kLow:
        case kHigh:
            return stepBoolean(frame, value);
        default:
            return stepDifference(frame, value);
    }
}

void openFrame(ddref_t diagram) {
    frames.push_back(ReduceFrame{diagram, ddNull, ddNull, 0, 0, 0, 0, 0, kStart, 0, false});
}

ddref_t reduce(ddref_t diagram) {
    if (!spendStep()) return ddNull;
    graph.reset(thePackage.clocks);
    frames.clear();
    openFrame(diagram);
    ddref_t value = ddNull;
    for (;;) {
        Step next = step(frames.back(), value);
        if (next.done) {
            frames.pop_back();
            if (frames.empty()) return next.result;
            value = next.result;
            continue;
        }
        value = ddNull;
        // A call the budget does not allow fails, and its frame with it.
        if (spendStep()) openFrame(next.x);
    }
}

}  // namespace
}  // namespace zones::cdd

namespace zones {

ddref_t ddReduce(ddref_t diagram) {
    if (!cdd::thePackage.running || diagram == ddNull) return ddNull;
    // Held for the whole call: making nodes may collect, and an argument
    // nobody counted would go with it.
    ddRef(diagram);
    ddref_t result = cdd::reduce(diagram);
    ddDeref(diagram);
    return result;
}

}  // namespace zones
