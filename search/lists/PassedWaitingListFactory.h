#pragma once

#include "search/lists/PassedWaitingList.h"

namespace search {

// The value of keys::PWLISTFACTORY: a function that makes a new, unconfigured
// passed/waiting list (the caller owns it).
using PassedWaitingListFactory = PassedWaitingList* (*)();

}  // namespace search
