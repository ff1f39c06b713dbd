/*
 * Allocates the pass-through adapter and hands its sole ownership to the caller.
 */
#include "search/SuccessorToGlobalStateFilter.h"

namespace search {

std::unique_ptr<SuccessorToGlobalStateFilter> makeSuccessorToGlobalStateFilter() {
    return std::make_unique<SuccessorToGlobalStateFilter>();
}

}  // namespace search
