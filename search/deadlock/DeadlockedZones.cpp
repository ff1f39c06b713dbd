#include "search/deadlock/DeadlockedZones.h"

#include <algorithm>
#include <new>

#include "model/RuntimeError.h"
#include "search/deadlock/DeadlockDiagrams.h"
#include "zones/Dbm.h"
#include "zones/Words.h"

using model::exactZoneOperation;
using zones::fed_t;
using zones::fednode_t;
using zones::raw_t;

namespace search {

namespace {

enum Matrix { kInReach, kTop, kTurned, kMatrices };

// The turns of subtractPreImages: each answers the zone subtracted for a
// pre-image (the pre-image itself or `scratch`), or null for none.

const raw_t* asItIs(const raw_t* preImage, raw_t*, int) { return preImage; }

const raw_t* timePredecessors(const raw_t* preImage, raw_t* scratch, int dim) {
    zones::copyWords(scratch, preImage, static_cast<std::size_t>(dim) * static_cast<std::size_t>(dim));
    zones::dbmDown(scratch, dim, 1);
    return scratch;
}

// The valuations u such that u - d lies in the pre-image for every small
// enough delay d > 0: the points a delay approaches through it. Differences
// do not change with a delay; an upper bound holds in the limit, a lower
// bound only strictly.
const raw_t* approachedPoints(const raw_t* preImage, raw_t* scratch, int dim) {
    zones::copyWords(scratch, preImage, static_cast<std::size_t>(dim) * static_cast<std::size_t>(dim));
    for (int k = 1; k < dim; ++k) {
        raw_t& upper = scratch[k * dim];
        if (zones::boundIsFinite(upper)) upper |= 1;
        raw_t& lower = scratch[k];
        if (!zones::boundIsStrict(lower)) lower -= 1;
    }
    return exactZoneOperation([&] { return zones::dbmClose(scratch, dim); }) ? scratch : nullptr;
}

// The closure of a non-empty zone: every bound non-strict.
void closeBounds(raw_t* dbm, int dim) {
    for (int n = 0; n < dim * dim; ++n)
        if (zones::boundIsFinite(dbm[n])) dbm[n] |= 1;
}

// The largest constant of the clock bounds of a closed zone: upper bounds
// and lower bounds, differences aside.
int32_t largestClockConstant(const raw_t* dbm, int dim) {
    int32_t largest = 0;
    for (int k = 1; k < dim; ++k) {
        if (zones::boundIsFinite(dbm[k * dim])) largest = std::max(largest, zones::boundConstant(dbm[k * dim]));
        largest = std::max(largest, -zones::boundConstant(dbm[k]));
    }
    return largest;
}

// a or b, for diagrams the caller holds.
zones::ddref_t unite(zones::ddref_t a, zones::ddref_t b) {
    return zones::ddNegate(checkedDiagram(zones::ddApply(zones::ddNegate(a), zones::ddNegate(b), 0)));
}

}  // namespace

DeadlockedZones::~DeadlockedZones() {
    clear();
    zones::fedPoolClear(&pool_);
}

void DeadlockedZones::start(const raw_t* reach, int dim, bool mayDelay) {
    clear();
    if (dim != dim_) {
        zones::fedPoolClear(&pool_);
        pool_ = zones::fedPoolMake(dim);
        dim_ = dim;
        words_ = static_cast<std::size_t>(dim) * static_cast<std::size_t>(dim);
        reach_.assign(words_, 0);
        work_.assign(words_ * kMatrices, 0);
        preImages_.dim = parts_.dim = strictEnds_.dim = dim;
    }
    mayDelay_ = mayDelay;
    zones::copyWords(reach_.data(), reach, words_);
}

void DeadlockedZones::addPreImage(const raw_t* zone) { push(preImages_, newNode(zone)); }

void DeadlockedZones::clear() {
    release(preImages_);
    release(parts_);
    release(strictEnds_);
}

fednode_t* DeadlockedZones::newNode(const raw_t* dbm) {
    int ok = 1;
    fednode_t* node = zones::fedNewNode(dbm, dim_, &ok, &pool_);
    if (node == nullptr) throw std::bad_alloc();
    return node;
}

void DeadlockedZones::push(fed_t& federation, fednode_t* node) {
    node->next = federation.head;
    federation.head = node;
}

void DeadlockedZones::release(fed_t& federation) {
    zones::fedPoolRelease(&pool_, federation.head);
    federation.head = nullptr;
}

template <class Turn>
void DeadlockedZones::subtractPreImages(fed_t& parts, Turn turn) {
    for (const fednode_t* preImage = preImages_.head; preImage != nullptr && parts.head != nullptr;
         preImage = preImage->next) {
        const raw_t* subtracted = turn(zones::fedMatrix(preImage), matrix(kTurned), dim_);
        if (subtracted == nullptr) continue;
        if (exactZoneOperation([&] { return zones::fedMinusDbm(&parts, subtracted, &pool_); }) != 0)
            throw std::bad_alloc();
    }
}

void DeadlockedZones::findLastPoints(const raw_t* top) {
    const int dim = dim_;
    if (zones::dbmIsUnbounded(top, dim)) {
        // No ceiling: beyond every constant a delay changes no pre-image's
        // verdict, so a valuation there that lies in no pre-image never
        // will, and every deadlocked valuation delays that far.
        int32_t largest = largestClockConstant(top, dim);
        for (const fednode_t* preImage = preImages_.head; preImage != nullptr; preImage = preImage->next)
            largest = std::max(largest, largestClockConstant(zones::fedMatrix(preImage), dim));
        fednode_t* beyond = newNode(top);
        push(parts_, beyond);
        if (largest >= zones::kMaxConstant) return;  // no bound can say "beyond": keep the whole
        raw_t* bounds = zones::fedMatrix(beyond);
        for (int k = 1; k < dim; ++k) bounds[k] = std::min(bounds[k], zones::nonStrictBound(-(largest + 1)));
        exactZoneOperation([&] { return zones::dbmClose(bounds, dim); });
        subtractPreImages(parts_, asItIs);
        return;
    }
    for (int j = 1; j < dim; ++j) {
        const raw_t ceiling = top[j * dim];
        if (!zones::boundIsFinite(ceiling)) continue;
        const raw_t atCeiling = zones::nonStrictBound(-zones::boundConstant(ceiling));
        fednode_t* end = newNode(top);
        raw_t* bounds = zones::fedMatrix(end);
        // Beneath a strict ceiling the delay ends at points outside the zone,
        // which it only approaches.
        const bool approached = zones::boundIsStrict(ceiling);
        if (approached) closeBounds(bounds, dim);
        fed_t& ends = approached ? strictEnds_ : parts_;
        push(ends, end);
        if (!exactZoneOperation([&] { return zones::dbmConstrain(bounds, dim, 0, j, atCeiling); })) {
            ends.head = end->next;
            end->next = nullptr;
            zones::fedPoolRelease(&pool_, end);
        }
    }
    subtractPreImages(parts_, asItIs);
    if (strictEnds_.head == nullptr) return;
    subtractPreImages(strictEnds_, approachedPoints);
    while (strictEnds_.head != nullptr) {
        fednode_t* end = strictEnds_.head;
        strictEnds_.head = end->next;
        push(parts_, end);
    }
}

void DeadlockedZones::findDeadlocked(const raw_t* asked) {
    const int dim = dim_;
    release(parts_);
    raw_t* inReach = matrix(kInReach);
    zones::copyWords(inReach, asked, words_);
    if (!exactZoneOperation([&] { return zones::dbmIntersect(inReach, reach_.data(), dim); })) return;
    if (!mayDelay_) {
        push(parts_, newNode(inReach));
        subtractPreImages(parts_, asItIs);
        return;
    }
    raw_t* top = matrix(kTop);
    zones::copyWords(top, asked, words_);
    zones::dbmUp(top, dim);
    exactZoneOperation([&] { return zones::dbmIntersect(top, reach_.data(), dim); });
    findLastPoints(top);
    // Only the valuations that delay into a last point left can be
    // deadlocked; whether they are, the time predecessors of the pre-images
    // decide.
    fednode_t** link = &parts_.head;
    while (*link != nullptr) {
        fednode_t* end = *link;
        raw_t* bounds = zones::fedMatrix(end);
        zones::dbmDown(bounds, dim, 1);
        if (exactZoneOperation([&] { return zones::dbmIntersect(bounds, inReach, dim); })) {
            link = &end->next;
        } else {
            *link = end->next;
            end->next = nullptr;
            zones::fedPoolRelease(&pool_, end);
        }
    }
    subtractPreImages(parts_, timePredecessors);
}

bool DeadlockedZones::anyDeadlocked(const raw_t* asked) {
    const zones::relation_t relation = zones::dbmRelation(asked, reach_.data(), dim_);
    if (relation != zones::Subset && relation != zones::Equal) return true;
    findDeadlocked(asked);
    const bool any = parts_.head != nullptr;
    release(parts_);
    return any;
}

bool DeadlockedZones::anyLive(const raw_t* asked) {
    const int dim = dim_;
    raw_t* inReach = matrix(kInReach);
    zones::copyWords(inReach, asked, words_);
    if (!exactZoneOperation([&] { return zones::dbmIntersect(inReach, reach_.data(), dim); })) return false;
    raw_t* turned = matrix(kTurned);
    for (const fednode_t* preImage = preImages_.head; preImage != nullptr; preImage = preImage->next) {
        zones::copyWords(turned, zones::fedMatrix(preImage), words_);
        if (mayDelay_) zones::dbmDown(turned, dim, 1);
        if (exactZoneOperation([&] { return zones::dbmIntersect(turned, inReach, dim); })) return true;
    }
    return false;
}

zones::CDDHandle DeadlockedZones::deadlockedDiagram(const raw_t* asked) {
    findDeadlocked(asked);
    // Outside the invariants nothing can be taken.
    int ok = 1;
    fednode_t* outside =
        exactZoneOperation([&] { return zones::dbmMinusDbm(asked, reach_.data(), dim_, &ok, &pool_); });
    if (ok == 0) throw std::bad_alloc();
    while (outside != nullptr) {
        fednode_t* part = outside;
        outside = part->next;
        push(parts_, part);
    }
    zones::CDDHandle result(zones::ddFalse);
    for (const fednode_t* part = parts_.head; part != nullptr; part = part->next) {
        zones::CDDHandle zone(checkedDiagram(zones::ddFromZone(zones::fedMatrix(part), dim_)));
        result.reset(unite(result, zone));
    }
    release(parts_);
    return zones::CDDHandle(checkedDiagram(zones::ddReduce(result)));
}

}  // namespace search
