#include "search/SuccessorToGlobalStateFilter.h"

namespace search {

SuccessorToGlobalStateFilter* makeSuccessorToGlobalStateFilter() { return new SuccessorToGlobalStateFilter; }

}  // namespace search
