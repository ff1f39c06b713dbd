// The region's encoding members: save and load round trip, and the
// relation to a saved zone against the relation to the loaded one.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "EncodingFixture.h"
#include "RandomZones.h"
#include "zones/Region.h"

namespace zones {
namespace {

using test::Matrix;
using test::RandomZones;
using test::RecordingAllocator;

// Hands the region back through region::destroy, the counterpart of the region::create call in
// regionOf, instead of a plain delete.
struct RegionDeleter {
    void operator()(region* zone) const { region::destroy(zone); }
};
using RegionPtr = std::unique_ptr<region, RegionDeleter>;

// Entry k goes to bound k, and the loop writes all dim * dim of them, so no bound depends on what
// create left there.
RegionPtr regionOf(const Matrix& d) {
    RegionPtr zone(region::create(d.dim, false));
    for (int k = 0; k < d.dim * d.dim; ++k) zone->bounds()[k] = d.entries[k];
    return zone;
}

TEST(RegionEncoding, SavedZoneLoadsBackAndComparesLikeTheLoadedOne) {
    RandomZones random(31);
    for (int dim : {1, 2, 3, 5, 17, 64}) {
        std::vector<RegionPtr> zones;
        for (int z = 0; z < 6; ++z) zones.push_back(regionOf(random.anyZone(dim)));
        zones.push_back(regionOf(Matrix(dim)));
        for (const RegionPtr& saved : zones) {
            for (bool minimal : {false, true}) {
                SCOPED_TRACE(::testing::Message() << "dim " << dim << " minimal " << minimal);
                RecordingAllocator allocator;
                // In the minimal case the encoding starts at word 3, so the single request must be
                // three words larger and the readers below get block + offset.
                const uint32_t offset = minimal ? 3 : 0;
                const int32_t* block = saved->save(minimal, true, allocator.record(), offset);
                ASSERT_EQ(allocator.requests().size(), 1u);
                EXPECT_EQ(allocator.requests()[0], offset + mingraphSize(block + offset));

                // Construct with false keeps the 77 fill, so a bound that load failed to write
                // would show up in the comparison.
                std::vector<int32_t> memory(region::size(dim), 77);
                region* loaded = region::construct(dim, false, memory.data());
                loaded->load(block + offset);
                EXPECT_TRUE(*loaded == *saved);

                Matrix scratch(dim);
                // The list includes the saved zone itself, so Equal comes up for each block.
                for (const RegionPtr& other : zones) {
                    const relation_t exact = other->relation(*loaded);
                    EXPECT_EQ(other->relationToEncoded(block + offset, scratch.data()), exact);
                    // Without a scratch matrix the answer is coarser: Equal is reported as Subset,
                    // and Superset as Different.
                    EXPECT_EQ(other->relationToEncoded(block + offset, nullptr),
                              exact == Subset || exact == Equal ? Subset : Different);
                }
            }
        }
    }
}

}  // namespace
}  // namespace zones
