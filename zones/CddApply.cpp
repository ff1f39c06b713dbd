// Conjunction and exclusive or of two diagrams, with a direct-mapped cache
// of results.
//
// The walk descends both diagrams level by level. Instead of recursing
// (a path may cross tens of thousands of levels), it keeps one small frame
// per open level on a heap stack that is reused from call to call, and the
// interval list each frame is building on the package's work stack.

#include <algorithm>

#include "zones/CddPackage.h"
#include "zones/CddWalk.h"

namespace zones::cdd {
namespace {

struct ApplyFrame {
    ddref_t a;
    ddref_t b;
    ddref_t first;    // the low result of a boolean level
    ddref_t current;  // the child of the interval being widened
    std::size_t base;  // work-stack index of this frame's first finished interval
    raw_t upper;       // where the interval of the pending result starts
    uint32_t level;
    uint32_t ia;  // current interval of each operand
    uint32_t ib;
    uint32_t slot;  // cache entry
    Stage stage;
    bool boolean;
};

std::vector<ApplyFrame> frames;

bool terminalCase(ddref_t a, ddref_t b, uint32_t op, ddref_t& result) {
    if (op == 0) {
        if (a == b || b == ddTrue) return result = a, true;
        if (a == ddFalse || b == ddFalse) return result = ddFalse, true;
        if (a == ddNegate(b)) return result = ddFalse, true;
        if (a == ddTrue) return result = b, true;
        return false;
    }
    if (a == b) return result = ddFalse, true;
    if (a == ddNegate(b)) return result = ddTrue, true;
    if (a == ddFalse) return result = b, true;
    if (b == ddFalse) return result = a, true;
    if (a == ddTrue) return result = ddNegate(b), true;
    if (b == ddTrue) return result = ddNegate(a), true;
    return false;
}

uint32_t cacheSlot(ddref_t smaller, ddref_t larger, uint32_t op) {
    uint32_t hash = ((op + foldRef(smaller)) * 0xC00005u + foldRef(larger)) * 4256249u;
    return hash % static_cast<uint32_t>(thePackage.applyCache.size());
}

// True with `result` when a op b is a terminal case or in the cache;
// otherwise `slot` is the cache entry to fill.
bool answerAtOnce(ddref_t a, ddref_t b, uint32_t op, ddref_t& result, uint32_t& slot) {
    if (terminalCase(a, b, op, result)) return true;
    ddref_t smaller = std::min(a, b);
    ddref_t larger = std::max(a, b);
    slot = cacheSlot(smaller, larger, op);
    const ApplyCacheEntry& entry = thePackage.applyCache[slot];
    if (entry.smaller != smaller || entry.larger != larger || entry.op != op) return false;
    Node* node = nodeOf(entry.result);
    if (countOf(node) == 0 && isDead(node)) reviveNode(node);
    result = entry.result;
    return true;
}

void openFrame(ddref_t a, ddref_t b, uint32_t slot) {
    uint32_t level = std::min(levelOf(nodeOf(a)), levelOf(nodeOf(b)));
    bool boolean = thePackage.levels[level].type == kBooleanLevel;
    frames.push_back(ApplyFrame{a, b, ddNull, ddNull, 0, 0, level, 0, 0, slot, kStart, boolean});
}

// An operand seen at a level: its own children when its node sits there,
// else the operand itself, as the single interval (operand, infinity) or as
// both branches of a boolean level.
bool sitsAt(ddref_t x, uint32_t level) { return levelOf(nodeOf(x)) == level; }

ddref_t intervalChild(ddref_t x, uint32_t level, uint32_t m) {
    return sitsAt(x, level) ? intervalsOf(nodeOf(x))[m].child ^ complementBit(x) : x;
}

raw_t intervalUpper(ddref_t x, uint32_t level, uint32_t m) {
    return sitsAt(x, level) ? intervalsOf(nodeOf(x))[m].upper : kInfinity;
}

ddref_t branch(ddref_t x, uint32_t level, int side) {
    return sitsAt(x, level) ? boolChildren(nodeOf(x))[side] ^ complementBit(x) : x;
}

Step stepDifference(ApplyFrame& frame, ddref_t value) {
    switch (frame.stage) {
        case kStart:
            frame.base = scratchTop();
            frame.stage = kFirst;
            return call(intervalChild(frame.a, frame.level, 0), intervalChild(frame.b, frame.level, 0));
        case kFirst:
            if (value == ddNull) return finish(ddNull);
            refNode(nodeOf(value));
            frame.current = value;
            break;
        default:
            if (value == ddNull) {
                dropList(frame.base, frame.current);
                return finish(ddNull);
            }
            // An equal result widens the current interval; nothing is made.
            if (value != frame.current) {
                scratchPush(frame.current, frame.upper);
                refNode(nodeOf(value));
                frame.current = value;
            }
            break;
    }
    raw_t upperA = intervalUpper(frame.a, frame.level, frame.ia);
    raw_t upperB = intervalUpper(frame.b, frame.level, frame.ib);
    raw_t upper = std::min(upperA, upperB);
    if (upper == kInfinity) return finish(makeListNode(frame.level, frame.base, frame.current));
    if (upperA == upper) ++frame.ia;
    if (upperB == upper) ++frame.ib;
    frame.upper = upper;
    frame.stage = kNext;
    return call(intervalChild(frame.a, frame.level, frame.ia), intervalChild(frame.b, frame.level, frame.ib));
}

Step stepBoolean(ApplyFrame& frame, ddref_t value) {
    switch (frame.stage) {
        case kStart:
            frame.stage = kLow;
            return call(branch(frame.a, frame.level, 0), branch(frame.b, frame.level, 0));
        case kLow:
            if (value == ddNull) return finish(ddNull);
            refNode(nodeOf(value));
            frame.first = value;
            frame.stage = kHigh;
            return call(branch(frame.a, frame.level, 1), branch(frame.b, frame.level, 1));
        default: {
            return finish(makeBoolNodeOfHeldLow(frame.level, frame.first, value));
        }
    }
}

void storeInCache(const ApplyFrame& frame, ddref_t result, uint32_t op) {
    thePackage.applyCache[frame.slot] =
        ApplyCacheEntry{result, std::min(frame.a, frame.b), std::max(frame.a, frame.b), op};
}

ddref_t apply(ddref_t a, ddref_t b, uint32_t op) {
    ddref_t value = ddNull;
    uint32_t slot = 0;
    if (answerAtOnce(a, b, op, value, slot)) return value;
    if (!spendStep()) return ddNull;
    frames.clear();
    openFrame(a, b, slot);
    value = ddNull;
    for (;;) {
        ApplyFrame& frame = frames.back();
        Step step = frame.boolean ? stepBoolean(frame, value) : stepDifference(frame, value);
        if (step.done) {
            if (step.result != ddNull) storeInCache(frame, step.result, op);
            frames.pop_back();
            if (frames.empty()) return step.result;
            value = step.result;
            continue;
        }
        // A call the budget does not allow fails, and its frame with it.
        if (!spendStep()) {
            value = ddNull;
            continue;
        }
        if (answerAtOnce(step.x, step.y, op, value, slot)) continue;
        openFrame(step.x, step.y, slot);
        value = ddNull;
    }
}

}  // namespace

void flushApplyCache() {
    for (ApplyCacheEntry& entry : thePackage.applyCache) {
        if (entry.smaller == ddNull) continue;
        if (countOf(nodeOf(entry.result)) == 0 || countOf(nodeOf(entry.smaller)) == 0 ||
            countOf(nodeOf(entry.larger)) == 0)
            entry = ApplyCacheEntry{};
    }
}

}  // namespace zones::cdd

namespace zones {

ddref_t ddApply(ddref_t a, ddref_t b, int op) {
    if (!cdd::thePackage.running || a == ddNull || b == ddNull || (op != 0 && op != 1)) return ddNull;
    // Held for the whole call: making nodes may collect, and an argument
    // nobody counted would go with it.
    ddRef(a);
    ddRef(b);
    ddref_t result = cdd::apply(a, b, static_cast<uint32_t>(op));
    ddDeref(a);
    ddDeref(b);
    return result;
}

}  // namespace zones
