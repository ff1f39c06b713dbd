#pragma once

#include "search/OptionValues.h"
#include "search/lists/PassedWaitingList.h"

namespace search {

// The value of keys::PWLISTFACTORY: a function that makes a new, unconfigured
// passed/waiting list (the caller owns it). Carried in the value pointer
// itself (see OptionValues.h).
using PassedWaitingListFactory = PassedWaitingList* (*)();

// The factory a keys::PWLISTFACTORY value carries; null for none.
inline PassedWaitingListFactory listFactoryOf(const void* value) {
    return valueAsFunction<PassedWaitingListFactory>(value);
}

}  // namespace search
