#include "verifier/AlikeReads.h"

#include <algorithm>
#include <map>

#include "zones/Bound.h"

namespace verifier {

namespace {

constexpr size_t at(int index) { return static_cast<size_t>(index); }

// What makes two processes read alike, in one sequence: per location the
// number of constants read and each one's clock (numbered by its first
// appearance in the process) and which of its sides are read. Not the
// constants themselves: processes with constants of their own (a template
// each, or a parameter that sets them) invent their deadlocks at the same
// places, and a crossing carried there, needed or not, only keeps more
// valuations apart.
std::vector<int32_t> shapeOf(const std::vector<std::vector<search::LocalBound>>& reads) {
    std::vector<int32_t> shape{static_cast<int32_t>(reads.size())};
    std::vector<int32_t> seen;
    for (const std::vector<search::LocalBound>& location : reads) {
        shape.push_back(static_cast<int32_t>(location.size()));
        for (const search::LocalBound& read : location) {
            const auto clock = std::find(seen.begin(), seen.end(), read.clock);
            shape.push_back(static_cast<int32_t>(clock - seen.begin()));
            if (clock == seen.end()) seen.push_back(read.clock);
            shape.push_back(read.lower != zones::kNoConstant ? 1 : 0);
            shape.push_back(read.upper != zones::kNoConstant ? 1 : 0);
        }
    }
    return shape;
}

}  // namespace

AlikeReads::AlikeReads(const model::System& system, int dimension)
    : system_(system), dimension_(at(dimension)) {
    processOf_.assign(at(system.locations().size()), -1);
    localOf_.assign(at(system.locations().size()), -1);
    std::map<std::vector<int32_t>, int> shapes;
    for (int process = 0; process < static_cast<int>(system.processes().size()); ++process) {
        const model::Process& p = system.process(process);
        std::vector<std::vector<search::LocalBound>> reads(at(p.locationCount()));
        for (int local = 0; local < p.locationCount(); ++local) {
            if (p.location(local) == nullptr) continue;
            processOf_[at(p.location(local)->index())] = process;
            localOf_[at(p.location(local)->index())] = local;
            reads[at(local)] = search::constantsReadIn(p, local, dimension);
        }
        shape_.push_back(shapes.emplace(shapeOf(reads), static_cast<int>(shapes.size())).first->second);
        reads_.push_back(std::move(reads));
    }
}

std::vector<size_t> AlikeReads::alike(size_t flag) const {
    std::vector<size_t> flags{flag};
    const size_t location = flag / dimension_;
    const int clock = static_cast<int>(flag % dimension_);
    if (location >= processOf_.size() || processOf_[location] < 0) return flags;
    const int process = processOf_[location];
    const size_t local = at(localOf_[location]);
    const std::vector<search::LocalBound>& reads = reads_[at(process)][local];
    const auto read = std::find_if(reads.begin(), reads.end(),
                                   [&](const search::LocalBound& bound) { return bound.clock == clock; });
    if (read == reads.end()) return flags;
    const auto place = read - reads.begin();
    for (size_t other = 0; other < shape_.size(); ++other) {
        if (other == at(process) || shape_[other] != shape_[at(process)]) continue;
        const model::ControlState* there = system_.process(static_cast<int>(other)).location(static_cast<int>(local));
        if (there == nullptr) continue;
        flags.push_back(at(there->index()) * dimension_ + at(reads_[other][local][at(place)].clock));
    }
    return flags;
}

}  // namespace verifier
