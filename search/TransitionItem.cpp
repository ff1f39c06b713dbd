/*
 * Supplies one static null-terminated array, so an end marker allocates nothing.
 */
#include "search/TransitionItem.h"

using namespace model;

namespace search {

namespace {
const Edge* const kNoEdges[1] = {nullptr};
}  // namespace

ConstEdgeArray emptyEdgeArray() { return kNoEdges; }

}  // namespace search
