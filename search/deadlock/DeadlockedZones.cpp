#include "search/deadlock/DeadlockedZones.h"

#include <algorithm>
#include <new>
#include <utility>

#include "base/ScopeExit.h"
#include "model/RuntimeError.h"
#include "search/deadlock/DifferenceDiagram.h"
#include "search/deadlock/ZoneMerging.h"
#include "zones/Dbm.h"
#include "zones/Words.h"

using model::exactZoneOperation;
using zones::fed_t;
using zones::fednode_t;
using zones::raw_t;

namespace search {

namespace {

enum Matrix { kInReach, kTop, kTurned, kHull, kSeen, kOwn, kOwnSeen, kMatrices };

// Below this many zones a federation is not merged while it is cut.
constexpr int kMergeAfter = 8;

// The most zones, as a multiple of the most a result may hold, that are
// merged: merging costs the square of the zones.
constexpr int kMergeAtMost = 4;

// The share of the budgets the difference is first tried on, by diagram and
// then by zones, before either is tried on the whole.
constexpr int kFirstShare = 64;

// The most zones the end points of one ceiling are kept in: past it, the
// hull of what is left is taken as it is.
constexpr int kMaxEndZones = 64;

// The turns of subtract: each answers the zone subtracted for a zone of the
// chain (that zone itself or `scratch`), or null for none.

const raw_t* asItIs(const raw_t* zone, raw_t*, int) { return zone; }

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

bool within(const raw_t* zone, const raw_t* other, int dim) {
    const zones::relation_t relation = zones::dbmRelation(zone, other, dim);
    return relation == zones::Subset || relation == zones::Equal;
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
        for (fed_t* federation : {&preImages_, &enabled_, &candidates_, &ends_, &rest_, &parts_, &spare_})
            federation->dim = dim;
    }
    mayDelay_ = mayDelay;
    zones::copyWords(reach_.data(), reach, words_);
}

void DeadlockedZones::addPreImage(const raw_t* zone) {
    append(preImagesEnd_, zone);
    fednode_t* enabled = append(enabledEnd_, zone);
    if (mayDelay_) zones::dbmDown(zones::fedMatrix(enabled), dim_, 1);
    lastEnabled_ = enabled;
}

bool DeadlockedZones::lastEnablesAll(const raw_t* asked) const {
    return lastEnabled_ != nullptr && within(asked, zones::fedMatrix(lastEnabled_), dim_);
}

void DeadlockedZones::clear() {
    for (fed_t* federation : {&preImages_, &enabled_, &candidates_, &ends_, &rest_, &parts_, &spare_})
        release(*federation);
    preImagesEnd_ = &preImages_.head;
    enabledEnd_ = &enabled_.head;
    lastEnabled_ = nullptr;
}

fednode_t* DeadlockedZones::newNode(const raw_t* dbm) {
    int ok = 1;
    fednode_t* node = zones::fedNewNode(dbm, dim_, &ok, &pool_);
    if (node == nullptr) throw std::bad_alloc();
    return node;
}

fednode_t* DeadlockedZones::append(fednode_t**& end, const raw_t* dbm) {
    fednode_t* node = newNode(dbm);
    *end = node;
    end = &node->next;
    return node;
}

void DeadlockedZones::push(fed_t& federation, fednode_t* node) {
    node->next = federation.head;
    federation.head = node;
}

void DeadlockedZones::moveAll(fed_t& from, fed_t& to) {
    while (from.head != nullptr) {
        fednode_t* node = from.head;
        from.head = node->next;
        push(to, node);
    }
}

void DeadlockedZones::release(fed_t& federation) {
    zones::fedPoolRelease(&pool_, federation.head);
    federation.head = nullptr;
}

bool DeadlockedZones::spend(int zones) {
    steps_ -= int64_t{zones} * static_cast<int64_t>(words_);
    return steps_ >= 0;
}

bool DeadlockedZones::merged() {
    const int count = mergeZones(parts_, pool_, steps_);
    if (count >= 0 && count <= limits_.zones) return true;
    release(parts_);
    return false;
}

template <class Turn>
bool DeadlockedZones::subtract(fed_t& parts, const fednode_t* subtracted, const fednode_t* stop, Turn turn,
                               int most) {
    // Merging costs the square of the zones, so it waits until they have
    // doubled since the last merge.
    int merged = zoneCount(parts);
    int count = merged;
    for (const fednode_t* zone = subtracted; zone != stop && parts.head != nullptr; zone = zone->next) {
        const raw_t* cut = turn(zones::fedMatrix(zone), matrix(kTurned), dim_);
        if (cut == nullptr) continue;
        if (exactZoneOperation([&] { return zones::fedMinusDbm(&parts, cut, &pool_); }) != 0)
            throw std::bad_alloc();
        // Each zone is read, and each piece made, in about dim * dim steps.
        const int before = count;
        count = zoneCount(parts);
        if (!spend(before + count)) return false;
        if (count <= std::max(kMergeAfter, 2 * merged)) continue;
        if (count > int64_t{kMergeAtMost} * most) return false;
        merged = count = mergeZones(parts, pool_, steps_);
        if (merged < 0 || merged > most) return false;
    }
    return true;
}

void DeadlockedZones::addCandidate(const raw_t* inReach) {
    if (ends_.head == nullptr) return;
    raw_t* hull = matrix(kHull);
    zones::copyWords(hull, zones::fedMatrix(ends_.head), words_);
    for (const fednode_t* end = ends_.head->next; end != nullptr; end = end->next)
        zones::dbmConvexHull(hull, zones::fedMatrix(end), dim_);
    release(ends_);
    zones::dbmDown(hull, dim_, 1);
    if (!exactZoneOperation([&] { return zones::dbmIntersect(hull, inReach, dim_); })) return;
    push(candidates_, newNode(hull));
}

void DeadlockedZones::findEnds(const raw_t* top, const raw_t* inReach) {
    const int dim = dim_;
    if (zones::dbmIsUnbounded(top, dim)) {
        // No ceiling: beyond every constant a delay changes no pre-image's
        // verdict, so a valuation there that lies in no pre-image never
        // will, and every deadlocked valuation delays that far.
        int32_t largest = largestClockConstant(top, dim);
        for (const fednode_t* preImage = preImages_.head; preImage != nullptr; preImage = preImage->next)
            largest = std::max(largest, largestClockConstant(zones::fedMatrix(preImage), dim));
        fednode_t* beyond = newNode(top);
        push(ends_, beyond);
        if (largest < zones::kMaxConstant) {
            raw_t* bounds = zones::fedMatrix(beyond);
            for (int k = 1; k < dim; ++k) bounds[k] = std::min(bounds[k], zones::nonStrictBound(-(largest + 1)));
            exactZoneOperation([&] { return zones::dbmClose(bounds, dim); });
            // Stopping early only makes the hull larger than it need be.
            subtract(ends_, preImages_.head, nullptr, asItIs, kMaxEndZones);
        }  // else no bound can say "beyond": the whole is kept
        addCandidate(inReach);
        return;
    }
    for (int j = 1; j < dim; ++j) {
        const raw_t ceiling = top[j * dim];
        if (!zones::boundIsFinite(ceiling)) continue;
        const raw_t atCeiling = zones::nonStrictBound(-zones::boundConstant(ceiling));
        fednode_t* end = newNode(top);
        raw_t* bounds = zones::fedMatrix(end);
        push(ends_, end);
        // Beneath a strict ceiling the delay ends at points outside the zone,
        // which it only approaches.
        const bool approached = zones::boundIsStrict(ceiling);
        if (approached) closeBounds(bounds, dim);
        if (!exactZoneOperation([&] { return zones::dbmConstrain(bounds, dim, 0, j, atCeiling); })) {
            release(ends_);
            continue;
        }
        // Stopping early only makes the hull larger than it need be.
        if (approached)
            subtract(ends_, preImages_.head, nullptr, approachedPoints, kMaxEndZones);
        else
            subtract(ends_, preImages_.head, nullptr, asItIs, kMaxEndZones);
        addCandidate(inReach);
    }
}

bool DeadlockedZones::meetsReach(const raw_t* asked) {
    raw_t* inReach = matrix(kInReach);
    zones::copyWords(inReach, asked, words_);
    return exactZoneOperation([&] { return zones::dbmIntersect(inReach, reach_.data(), dim_); });
}

bool DeadlockedZones::findCandidates(const raw_t* asked, int64_t steps) {
    const int dim = dim_;
    steps_ = steps;
    release(candidates_);
    if (!meetsReach(asked)) return false;
    const raw_t* inReach = matrix(kInReach);
    if (!mayDelay_) {
        push(candidates_, newNode(inReach));
        return true;
    }
    raw_t* top = matrix(kTop);
    zones::copyWords(top, asked, words_);
    zones::dbmUp(top, dim);
    exactZoneOperation([&] { return zones::dbmIntersect(top, reach_.data(), dim); });
    findEnds(top, inReach);
    return true;
}

bool DeadlockedZones::remainderOf(const fednode_t* candidate) {
    release(rest_);
    push(rest_, newNode(zones::fedMatrix(candidate)));
    return subtract(rest_, enabled_.head, nullptr, asItIs, limits_.zones) &&
           subtract(rest_, candidates_.head, candidate, asItIs, limits_.zones);
}

bool DeadlockedZones::partsByDiagram(const raw_t* asked, int share) {
    steps_ = limits_.zoneSteps / share;
    cutsOfAsked(asked);
    const bool small = diagramDifference(asked, rest_.head, ends_.head, dim_, limits_.diagramSteps / share,
                                         limits_.zones, parts_, pool_);
    release(rest_);
    release(ends_);
    return small && merged();
}

bool DeadlockedZones::partsByZones(const raw_t* asked, int share) {
    steps_ = limits_.zoneSteps / share;
    for (const fednode_t* candidate = candidates_.head; candidate != nullptr; candidate = candidate->next) {
        if (!remainderOf(candidate)) {
            release(parts_);
            return false;
        }
        moveAll(rest_, parts_);
    }
    addOutside(asked);
    return merged();
}

void DeadlockedZones::addOutside(const raw_t* asked) {
    int ok = 1;
    fednode_t* outside =
        exactZoneOperation([&] { return zones::dbmMinusDbm(asked, reach_.data(), dim_, &ok, &pool_); });
    if (ok == 0) throw std::bad_alloc();
    fed_t outsideParts{outside, dim_};
    moveAll(outsideParts, parts_);
}

void DeadlockedZones::cutsOfAsked(const raw_t* asked) {
    const int dim = dim_;
    release(rest_);
    release(ends_);
    fednode_t** end = &rest_.head;
    fednode_t** lateEnd = &ends_.head;
    raw_t* seen = matrix(kSeen);
    raw_t* own = matrix(kOwn);
    raw_t* ownSeen = matrix(kOwnSeen);
    const fednode_t* enabled = enabled_.head;
    for (const fednode_t* preImage = preImages_.head; preImage != nullptr;
         preImage = preImage->next, enabled = enabled->next) {
        zones::copyWords(seen, zones::fedMatrix(enabled), words_);
        if (!exactZoneOperation([&] { return zones::dbmIntersect(seen, asked, dim); })) continue;
        zones::copyWords(own, zones::fedMatrix(preImage), words_);
        bool whole = false;
        if (exactZoneOperation([&] { return zones::dbmIntersect(own, asked, dim); })) {
            if (mayDelay_) zones::dbmDown(own, dim, 1);
            append(end, own);
            zones::copyWords(ownSeen, own, words_);
            whole = exactZoneOperation([&] { return zones::dbmIntersect(ownSeen, asked, dim); }) &&
                    zones::dbmRelation(ownSeen, seen, dim) == zones::Equal;
        }
        if (!whole) append(lateEnd, zones::fedMatrix(enabled));
    }
}

bool DeadlockedZones::anyDeadlocked(const raw_t* asked) {
    if (!within(asked, reach_.data(), dim_)) return true;
    // Mostly a few enabled zones hold the zone between them, cut into few
    // pieces on the way, and the end points are not needed: tried first on
    // a budget that blows up on nothing.
    const int64_t quick = std::min(
        limits_.zoneSteps,
        static_cast<int64_t>(limits_.quickCuts) * (zoneCount(enabled_) + 1) * static_cast<int64_t>(words_));
    steps_ = quick;
    switch (survives(asked)) {
        case Survival::kSome: return true;
        case Survival::kNone: return false;
        case Survival::kOutOfSteps: break;
    }
    // The steps of the whole question stay within the limit.
    findCandidates(asked, limits_.zoneSteps - quick);
    for (const fednode_t* candidate = candidates_.head; candidate != nullptr; candidate = candidate->next) {
        switch (survives(zones::fedMatrix(candidate))) {
            case Survival::kSome: return true;
            case Survival::kNone: break;
            case Survival::kOutOfSteps: throw DeadlockTooLarge();
        }
    }
    return false;
}

void DeadlockedZones::pushPending(fednode_t* pieces, const fednode_t* cut) {
    try {
        pending_.push_back({pieces, cut});
    } catch (...) {
        zones::fedPoolRelease(&pool_, pieces);
        throw;
    }
}

DeadlockedZones::Survival DeadlockedZones::survives(const raw_t* zone) {
    // Depth first, one piece at a time: the first piece that the last
    // enabled zone leaves answers.
    pending_.clear();
    base::ScopeExit dropPending([this] {
        for (const Pending& entry : pending_) zones::fedPoolRelease(&pool_, entry.pieces);
        pending_.clear();
    });
    pushPending(newNode(zone), enabled_.head);
    while (!pending_.empty()) {
        Pending& entry = pending_.back();
        if (entry.cut == nullptr) return Survival::kSome;
        const fednode_t* cut = entry.cut;
        fednode_t* piece = entry.pieces;
        entry.pieces = piece->next;
        piece->next = nullptr;
        if (entry.pieces == nullptr) pending_.pop_back();
        // A piece within the cut leaves nothing; telling so reads its
        // bounds once, where the difference first finds the cut's minimal
        // graph.
        if (within(zones::fedMatrix(piece), zones::fedMatrix(cut), dim_)) {
            zones::fedPoolRelease(&pool_, piece);
            if (!spend(1)) return Survival::kOutOfSteps;
            continue;
        }
        int ok = 1;
        fednode_t* pieces = nullptr;
        try {
            pieces = exactZoneOperation([&] {
                return zones::dbmMinusDbm(zones::fedMatrix(piece), zones::fedMatrix(cut), dim_, &ok, &pool_);
            });
        } catch (...) {
            zones::fedPoolRelease(&pool_, piece);
            throw;
        }
        zones::fedPoolRelease(&pool_, piece);
        if (ok == 0) throw std::bad_alloc();
        if (pieces == nullptr) continue;
        const int count = zoneCount(fed_t{pieces, dim_});
        pushPending(pieces, cut->next);
        if (!spend(1 + count)) return Survival::kOutOfSteps;
    }
    return Survival::kNone;
}

bool DeadlockedZones::anyLive(const raw_t* asked) {
    const int dim = dim_;
    raw_t* inReach = matrix(kInReach);
    zones::copyWords(inReach, asked, words_);
    if (!exactZoneOperation([&] { return zones::dbmIntersect(inReach, reach_.data(), dim); })) return false;
    raw_t* turned = matrix(kTurned);
    for (const fednode_t* enabled = enabled_.head; enabled != nullptr; enabled = enabled->next) {
        zones::copyWords(turned, zones::fedMatrix(enabled), words_);
        if (exactZoneOperation([&] { return zones::dbmIntersect(turned, inReach, dim); })) return true;
    }
    return false;
}

const fednode_t* DeadlockedZones::deadlockedZones(const raw_t* asked, FirstTry first) {
    release(parts_);
    release(spare_);
    // Without anything within reach all is deadlocked, and without a
    // candidate nothing within reach is.
    if (!meetsReach(asked)) {
        addOutside(asked);
        return parts_.head;
    }
    const auto noCandidate = [&] {
        findCandidates(asked, limits_.zoneSteps);
        return candidates_.head == nullptr && within(asked, reach_.data(), dim_);
    };
    if (first == FirstTry::kCandidates && noCandidate()) return nullptr;
    // The diagram's pieces are mostly the fewest where it stays small; it
    // also cuts what lies outside the invariants along the same levels as
    // the rest, so that pieces on both sides of the invariant come out
    // whole. Where it grows, the difference of zones may not. So each is
    // tried on a small share of its budget first, and the answer with fewer
    // zones is kept. The diagram gets its whole budget where it did not
    // answer on the small one and nothing answered in one zone (which
    // nothing can better); the difference of zones only where nothing
    // answered at all.
    //
    // Whether the diagram answers on the small share can differ from run to
    // run: its steps depend on which results its caches, keyed by node
    // addresses, still hold. Between answers of as many zones the diagram's
    // is kept, which the diagram, once it answers, gives alike on every run
    // (its nodes are unique by their contents); so the same zones come in
    // the same order whichever share it answered on.
    //
    // Trying the diagram first, the candidates are found only where the
    // diagram did not answer in one zone (or none) on its small share: see
    // FirstTry.
    bool kept = false;  // spare_ holds an answer
    bool keptDiagram = false;
    const auto keepFewer = [&](bool diagram) {
        const bool better = !kept || zoneCount(parts_) < zoneCount(spare_) ||
                            (diagram && !keptDiagram && zoneCount(parts_) == zoneCount(spare_));
        if (better) {
            std::swap(parts_.head, spare_.head);
            keptDiagram = diagram;
        }
        release(parts_);
        kept = true;
    };
    const auto whole = [&] { return kept && (spare_.head == nullptr || spare_.head->next == nullptr); };
    const bool smallDiagram = partsByDiagram(asked, kFirstShare);
    if (smallDiagram) keepFewer(true);
    if (first == FirstTry::kDiagram && !whole() && noCandidate()) {
        release(spare_);
        return nullptr;
    }
    if (!whole() && partsByZones(asked, kFirstShare)) keepFewer(false);
    if (!whole() && !smallDiagram && partsByDiagram(asked, 1)) keepFewer(true);
    if (!kept && partsByZones(asked, 1)) keepFewer(false);
    if (kept) {
        std::swap(parts_.head, spare_.head);
        return parts_.head;
    }
    throw DeadlockTooLarge();
}

void DeadlockedZones::complementParts(const raw_t* asked) {
    steps_ = limits_.zoneSteps;
    release(rest_);
    if (!diagramDifference(asked, parts_.head, nullptr, dim_, limits_.diagramSteps, limits_.zones, rest_, pool_)) {
        push(rest_, newNode(asked));
        if (!subtract(rest_, parts_.head, nullptr, asItIs, limits_.zones)) throw DeadlockTooLarge();
    }
    release(parts_);
    std::swap(parts_.head, rest_.head);
    if (!merged()) throw DeadlockTooLarge();
}

const fednode_t* DeadlockedZones::liveZones(const raw_t* asked, FirstTry first) {
    deadlockedZones(asked, first);
    complementParts(asked);
    return parts_.head;
}

}  // namespace search
