#pragma once

#include <memory>

#include "search/lists/PassedWaitingList.h"

namespace search {

// The value of keys::PWLISTFACTORY: a function that makes a new, unconfigured
// passed/waiting list.
using PassedWaitingListFactory = std::unique_ptr<PassedWaitingList> (*)();

}  // namespace search
