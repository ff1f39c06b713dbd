/*
 * Holds the system and info that the normalisation filters work from, readies both at the start of
 * an init, which needs the system set first, and refuses items whose zone has another dimension.
 */
#include "search/normalisation/NormalisationStage.h"

#include "base/Bug.h"
#include "search/JobOptionKeys.h"

using namespace model;

using base::Bug;

namespace search {

void NormalisationStage::setProperty(const char* key, const void* value) {
    if (key == keys::SYSTEM) {
        system_ = keys::SYSTEM.read(value);
    } else if (key == keys::EXPRESSION_INFO) {
        if (value != nullptr) info_ = *keys::EXPRESSION_INFO.read(value);
    }
}

System& NormalisationStage::beginInit(const char* filter) {
    if (!system_) throw Bug("%s needs a system", filter);
    dimension_ = clockDimension();
    checkDifferenceClocks(info_, dimension_);
    return *system_;
}

void refuseZoneDimension(TransitionItem& item, int dimension) {
    // Read before the release, after which the state may no longer be used.
    const int given = item.first->zone().dimension();
    item.first->release();
    throw Bug("A zone of dimension %d reached a normalisation built for dimension %d", given, dimension);
}

}  // namespace search
