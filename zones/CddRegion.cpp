// The diagram of a zone value, kept with the diagram package so that the
// region does not depend on it.

#include "zones/Cdd.h"
#include "zones/Region.h"

namespace zones {

CDDHandle region::toCDD() const { return CDDHandle(ddFromZone(bounds(), dimension())); }

}  // namespace zones
