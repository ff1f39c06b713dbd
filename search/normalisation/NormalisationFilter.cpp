/*
 * Assembles a chain of stages at init and afterwards only forwards items to its first stage. The
 * chain is built from back to front, since a stage needs its successor when it is made or
 * connected. head_ doubles as the sign that init succeeded.
 */
#include "search/normalisation/NormalisationFilter.h"

#include <memory>

#include "base/Bug.h"
#include "search/normalisation/ActiveClockReductionFilter.h"
#include "search/normalisation/DifferenceNormalisation.h"
#include "search/JobOptionKeys.h"

using namespace model;

using base::Bug;

namespace search {

void NormalisationFilter::setProperty(const char* key, const void* value) {
    if (key == keys::EXPRESSION_INFO) {
        // The copy is used at the next init; the extrapolation stages already built keep the
        // constants they were made with.
        if (value != nullptr) info_ = *keys::EXPRESSION_INFO.read(value);
    } else if (key == keys::SYSTEM) {
        system_ = keys::SYSTEM.read(value);
    }
    members.setProperty(key, value);
}

void NormalisationFilter::init() {
    // A failed init leaves no chain: pairs never go to an outdated one.
    head_ = nullptr;
    last_ = nullptr;
    if (!system_) throw Bug("%s needs a system", "The normalisation filter");
    if (output == nullptr) throw Bug("The normalisation filter is initialised before it is connected");
    const int dimension = clockDimension();
    checkDifferenceClocks(info_, dimension);

    // The constants and difference constraints of the whole model besides
    // those of the info, read for the current clock table.
    NormalisationInfo model = info_;
    // Brought to the current dimension before the visit, because add throws for a clock that the
    // vectors do not reach.
    model.lowerBounds = boundsForDimension(info_.lowerBounds, dimension);
    model.upperBounds = boundsForDimension(info_.upperBounds, dimension);
    system_->accept(&model);

    // Nothing reaches the previous chain any more.
    members.clear();
    BasicNormFilter* basic = members.add(std::make_unique<BasicNormFilter>(model, output));
    TransitionSink* head = basic;
    if (!model.differences.empty()) {
        std::vector<zones::constraint_t> constraints(model.differences.begin(), model.differences.end());
        // The split stage goes in front of the extrapolation, and without difference constraints
        // it is left out.
        head = members.add(std::make_unique<SplitFilter>(std::move(constraints), head, basic->largestConstant()));
    }
    ActiveClockReductionFilter* active = members.add(makeActiveClockReductionFilter());
    active->setOption(keys::SYSTEM, system_.get());
    active->setOption(keys::EXPRESSION_INFO, &info_);
    active->connect(head);
    members.init();
    // Set only after every stage is initialised, so an exception on the way leaves put refusing
    // items.
    head_ = active;
    last_ = basic;
}

void NormalisationFilter::connect(TransitionSink* next) {
    CompoundFilter::connect(next);
    // Before init there is no last stage; init then passes the stored output to the
    // BasicNormFilter.
    if (last_ != nullptr) last_->connect(next);
}

bool NormalisationFilter::put(TransitionItem* item) {
    if (head_ == nullptr) {
        // The state is given back before the throw, as no later stage will receive it.
        item->first->release();
        throw Bug("The normalisation filter is used before init");
    }
    return head_->put(item);
}

std::unique_ptr<NormalisationFilter> makeNormalisationFilter() { return std::make_unique<NormalisationFilter>(); }

}  // namespace search
