#include "search/TransitionItem.h"

namespace search {

namespace {
const Edge* const kNoEdges[1] = {nullptr};
}  // namespace

ConstEdgeArray emptyEdgeArray() { return kNoEdges; }

}  // namespace search
