// Exact handles and records of the integer-vector storages, and the kind
// tables.

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <vector>

#include "storage/CompressIntStorage.h"
#include "storage/CopyIntStorage.h"
#include "zones/DataAllocator.h"

namespace storage {
namespace {

using Vector = std::vector<int32_t>;

// Every position of a short vector; a spread including both ends of a long
// one, so that long vectors are not compared quadratically often.
std::vector<std::size_t> probePositions(std::size_t n) {
    // A length up to 64 gives every position. Length 1000 gives step 1000 / 31 = 32 and positions
    // 0, 32, ..., 992, after which 999 is added by hand because the stride misses it. The step
    // can't become 0, since the division is used only from 65 on.
    std::vector<std::size_t> positions;
    const std::size_t step = n <= 64 ? 1 : n / 31;
    for (std::size_t i = 0; i < n; i += step) positions.push_back(i);
    // The test for n > 0 has to come first, because back() on an empty vector is undefined.
    if (n > 0 && positions.back() != n - 1) positions.push_back(n - 1);
    return positions;
}

// Selects which pair of calls the helpers below use: the unsigned save, equals and restore, or
// their Signed counterparts. A handle must be read back with the family it was saved under.
enum class Family { Plain, Signed };

// One fixed hash serves all vectors here, so different vectors arrive with equal hashes and the
// storage has to tell them apart by content. The value is also easy to recognise in the word
// before a record's header.
constexpr uint32_t kHash = 0xabcd1234;

// GoogleTest builds a new fixture for each test, so each one starts with empty storages, and its
// record counts include only its own saves.
class StorageFixture : public ::testing::Test {
protected:
    // Must stay declared before the two storages: they take its address in their initializers, and
    // members are destroyed in reverse order, so the allocator outlives both.
    zones::DataAllocator memory;
    CompressIntStorage compress{&memory, false};
    CopyIntStorage copy{&memory, false};

    static handle_t save(DiscreteStorage& storage, Family family, const Vector& values) {
        const int n = static_cast<int>(values.size());
        return family == Family::Plain ? storage.save(values.data(), n, kHash)
                                       : storage.saveSigned(values.data(), n, kHash);
    }

    static bool equals(const DiscreteStorage& storage, Family family, const Vector& values, handle_t handle) {
        const int n = static_cast<int>(values.size());
        return family == Family::Plain ? storage.equals(values.data(), n, handle)
                                       : storage.equalsSigned(values.data(), n, handle);
    }

    static Vector restore(const DiscreteStorage& storage, Family family, handle_t handle) {
        // The buffer has one element more than size() reports, filled with a marker. If restore
        // writes one value too many the marker changes, and the check below fails.
        Vector out(static_cast<std::size_t>(storage.size(handle)) + 1, 0x5eed);
        const int n = family == Family::Plain ? storage.restore(out.data(), handle)
                                              : storage.restoreSigned(out.data(), handle);
        EXPECT_EQ(out.back(), 0x5eed) << "restore wrote past size()";
        // Cutting to the count that restore returned makes a wrong count visible, as the caller
        // compares the whole vector with what was saved.
        out.resize(static_cast<std::size_t>(n));
        return out;
    }

    // The handle reads back as `values` and compares equal to them only.
    static void expectHolds(const DiscreteStorage& storage, Family family, const Vector& values, handle_t handle) {
        // The size is checked first because restore() sizes its buffer from it.
        EXPECT_EQ(storage.size(handle), static_cast<int>(values.size()));
        EXPECT_EQ(restore(storage, family, handle), values);
        EXPECT_TRUE(equals(storage, family, values, handle));
        for (std::size_t i : probePositions(values.size())) {
            Vector changed = values;
            // Flipping the lowest bit gives a different value of the same sign, so a vector of the
            // Plain family stays non-negative.
            changed[i] ^= 1;
            EXPECT_FALSE(equals(storage, family, changed, handle)) << "value " << i << " changed";
        }
        Vector longer = values;
        // Repeating the last value makes the longer vector hard to tell apart: for three zeros it
        // is four zeros, and just the count differs. An empty vector is extended by a 0.
        longer.push_back(values.empty() ? 0 : values.back());
        EXPECT_FALSE(equals(storage, family, longer, handle));
        if (!values.empty()) {
            const Vector shorter(values.begin(), values.end() - 1);
            EXPECT_FALSE(equals(storage, family, shorter, handle));
        }
    }

    // Reads memory at the handle, so it may be called only for a handle that points to a record,
    // not for one that holds its values itself.
    static uint32_t headerOf(handle_t handle) { return *reinterpret_cast<const uint32_t*>(handle); }
    // The word in front of a record's header: the hash it was saved under.
    static uint32_t hashBeforeHeader(handle_t handle) { return reinterpret_cast<const uint32_t*>(handle)[-1]; }
    static uint32_t wordAfterHeader(handle_t handle) { return reinterpret_cast<const uint32_t*>(handle)[1]; }
};

// One row of the table below: the vector, the family it is saved with and the exact handle
// expected. A change of the handle encoding shows up here as a changed number.
struct InlineCase {
    const char* what;
    Family family;
    Vector values;
    uint64_t handle;
};

TEST_F(StorageFixture, SmallVectorsLiveInTheirHandles) {
    // Several rows sit at the largest input that still needs no record, such as 23 one-bit values,
    // 12 two-bit values or the single value (1 << 22) - 1. The next test starts just beyond them
    // with 24, 13 and 1 << 22.
    const InlineCase cases[] = {
        {"single value", Family::Plain, {5}, 0x14e},
        {"1-bit differences", Family::Plain, {1, 2, 3}, 0xe33},
        {"run of zeros", Family::Plain, {0, 0, 0}, 0xd},
        {"2-bit values", Family::Plain, {3, 2, 1}, 0x1b36},
        {"4-bit values", Family::Plain, {7, 7, 7, 7}, 0x3bbbca},
        {"8-bit values", Family::Plain, {200, 100, 50}, 0xc99323e},
        {"12 two-bit values", Family::Plain, Vector(12, 3), 0xffffffc6},
        {"2-bit differences", Family::Plain, {3, 5, 8}, 0x3b37},
        {"4-bit differences", Family::Plain, {10, 20, 30}, 0x5553b},
        {"8-bit differences", Family::Plain, {100, 200}, 0x19192f},
        {"largest single unsigned", Family::Plain, {(1 << 22) - 1}, 0xfffffce},
        {"23 one-bit values", Family::Plain, Vector(23, 1), 0xffffff72},
        {"run of -1", Family::Signed, {-1}, 0x80000005},
        {"single negative", Family::Signed, {-5}, 0xfffffece},
        {"1-bit signed values", Family::Signed, {0, -1, 0}, 0x432},
        {"2-bit signed values", Family::Signed, {1, -2, 0}, 0x936},
        {"4-bit signed values", Family::Signed, {-8, 7}, 0x3c2a},
        {"8-bit signed values", Family::Signed, {-128, 127, 1}, 0x5fe03e},
        {"largest single signed", Family::Signed, {(1 << 25) - 1}, 0x7fffffce},
        {"smallest single signed", Family::Signed, {-(1 << 25)}, 0x8000000e},
        {"long run of zeros", Family::Signed, Vector(1000, 0), 0xfa1},
    };
    for (const InlineCase& c : cases) {
        SCOPED_TRACE(c.what);
        const handle_t handle = save(compress, c.family, c.values);
        EXPECT_EQ(uint64_t{handle}, c.handle);
        expectHolds(compress, c.family, c.values, handle);
    }
    // Checked after all the saves: none of the vectors above made a record, not even the run of
    // 1000 zeros.
    EXPECT_EQ(compress.recordCount(), 0u);
    // 0x80000005 is the handle the table expects for the signed vector {-1}. A vector {0} of the
    // same length must not match it, so the comparison can't rest on the run's length alone.
    EXPECT_FALSE(compress.equalsSigned(Vector{0}.data(), 1, 0x80000005));
}

// Here d is the expected value of the header's low three bits. In the rows it goes with fields of
// 1 << d bits: 0 for one-bit, 3 for eight-bit and 5 for 32-bit fields. The flag differences tells
// whether bit 4 is expected to be set.
struct RecordCase {
    const char* what;
    Family family;
    Vector values;
    uint32_t d;
    bool differences;
};

Vector iota(int n, int32_t first) {
    Vector values(static_cast<std::size_t>(n));
    std::iota(values.begin(), values.end(), first);
    return values;
}

TEST_F(StorageFixture, LargerVectorsGoToRecordsOfTheNarrowestFields) {
    // The first value counts towards the width as well as the differences. iota(40, 1) has first
    // value 1 and steps of 1, so one-bit fields do; iota(40, 1000) has the same steps, but 1000
    // forces 16-bit fields, d = 4. In the signed family a run of 1 needs two bits, d = 1, where
    // the unsigned one has d = 0.
    const RecordCase cases[] = {
        {"signed single beyond 26 bits", Family::Signed, {1 << 25}, 5, false},
        {"unsigned single beyond 22 bits", Family::Plain, {1 << 22}, 5, false},
        {"30 zeros", Family::Plain, Vector(30, 0), 0, false},
        {"24 ones", Family::Plain, Vector(24, 1), 0, false},
        {"13 two-bit values", Family::Plain, Vector(13, 3), 1, false},
        {"7 four-bit values", Family::Plain, Vector(7, 9), 2, false},
        {"4 eight-bit values", Family::Plain, {200, 100, 50, 25}, 3, false},
        {"4 eight-bit differences", Family::Plain, {100, 200, 300, 400}, 3, true},
        {"ascending by one", Family::Plain, iota(40, 1), 0, true},
        {"ascending from far", Family::Plain, iota(40, 1000), 4, true},
        {"16-bit values", Family::Plain, {0xffff, 3, 0x8000, 1}, 4, false},
        {"differences of 32 bits hold values", Family::Plain, {0x10000, 0x20000, 0x30000, 0x40000}, 5, true},
        {"signed 8-bit", Family::Signed, {-128, 127, 0, 5}, 3, false},
        {"signed 16-bit", Family::Signed, {-0x8000, 0x7fff}, 4, false},
        {"signed full width", Family::Signed, {INT32_MIN, INT32_MAX, -1}, 5, false},
        {"signed two-bit run of 24", Family::Signed, Vector(24, 1), 1, false},
    };
    for (const RecordCase& c : cases) {
        SCOPED_TRACE(c.what);
        const handle_t handle = save(compress, c.family, c.values);
        // These two are assertions that end the test, because the header reads below would
        // otherwise dereference a null or inline handle. The handles expected in the inline table
        // all have a nonzero value in their low two bits.
        ASSERT_NE(handle, kNullHandle);
        ASSERT_EQ(handle & 3, 0u) << "not a record";
        // The checks below take the header apart: bits 0 to 2 are d, bit 4 the differences flag
        // and bits 5 to 15 the count. For iota(40, 1) this gives 40 << 5 | 1 << 4 | 0 = 0x510.
        const uint32_t header = headerOf(handle);
        EXPECT_EQ(header & 7, c.d);
        EXPECT_EQ((header >> 4) & 1, c.differences ? 1u : 0u);
        EXPECT_EQ((header >> 3) & 1, 0u);
        EXPECT_EQ((header >> 5) & 0x7ff, c.values.size());
        EXPECT_EQ(header >> 16, 0u);
        EXPECT_EQ(hashBeforeHeader(handle), kHash);
        expectHolds(compress, c.family, c.values, handle);
    }
    // One record for each row: nothing was stored inline, and no two rows were merged although
    // they share a hash.
    EXPECT_EQ(compress.recordCount(), std::size(cases));
}

TEST_F(StorageFixture, CountsThatDoNotFitTheHeaderFollowIt) {
    struct Case {
        const char* what;
        // A reference to the base class lets one loop drive both storages, and save() can be
        // called through it although the cases are const.
        CopyIntStorage& storage;
        int n;
        uint32_t headerCount;  // the count bits of the header when the count fits
        uint32_t longMark;     // what the header holds when it does not
        // Selects the bits to compare. For the compressed storage 0xffe8 covers the count and bit
        // 3 and leaves out d and the differences flag, which depend on the values.
        uint32_t countMask;
    };
    // n is the first count that no longer fits. 2047 fills the eleven count bits, 2047 << 5 =
    // 0xffe0, while 2048 leaves them zero and sets bit 3. The copying storage holds up to 0x7fff
    // and marks 0x8000 with its top bit.
    const Case cases[] = {
        {"compressed", compress, 2048, 2047 << 5, 8, 0xffe8},
        {"copy", copy, 0x8000, 0x7fff, 0x8000, 0xffff},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Vector fits = iota(c.n - 1, 7);
        const Vector exceeds = iota(c.n, 7);
        const handle_t short_ = c.storage.save(fits.data(), c.n - 1, kHash);
        const handle_t long_ = c.storage.save(exceeds.data(), c.n, kHash);
        EXPECT_EQ(headerOf(short_) & c.countMask, c.headerCount);
        EXPECT_EQ(headerOf(long_) & c.countMask, c.longMark);
        // For the long form the word after the header is the count, so the values can't start
        // there as they do in the short form.
        EXPECT_EQ(wordAfterHeader(long_), static_cast<uint32_t>(c.n));
        expectHolds(c.storage, Family::Plain, fits, short_);
        expectHolds(c.storage, Family::Plain, exceeds, long_);
    }
}

TEST_F(StorageFixture, CopyRecordsHoldTheValuesAfterTheHeader) {
    const Vector values{-3, 0, 1 << 30};
    const handle_t handle = copy.saveSigned(values.data(), 3, kHash);
    EXPECT_EQ(handle % 8, 4u) << "records are 8-byte aligned, the link and the hash come first";
    EXPECT_EQ(hashBeforeHeader(handle), kHash);
    // For a short vector the copying storage's header is just the count.
    EXPECT_EQ(headerOf(handle), 3u);
    EXPECT_EQ(static_cast<int32_t>(wordAfterHeader(handle)), -3);
    expectHolds(copy, Family::Signed, values, handle);
    EXPECT_EQ(copy.save(nullptr, 0, kHash), kNullHandle);
    expectHolds(copy, Family::Plain, {}, kNullHandle);
}

TEST_F(StorageFixture, EmptyVectorIsHandleZeroInEveryFamily) {
    const uint32_t mask = 0;
    // The value lies at the one position of the mask, whose bit is clear, so nothing is selected
    // and the masked calls must behave as for an empty vector.
    const int32_t unused = 9;
    // The cast gives both list elements the same pointer type; without it the type of the braced
    // list can't be deduced.
    for (CopyIntStorage* storage : {static_cast<CopyIntStorage*>(&compress), &copy}) {
        EXPECT_EQ(storage->save(nullptr, 0, kHash), kNullHandle);
        EXPECT_EQ(storage->saveSigned(nullptr, 0, kHash), kNullHandle);
        EXPECT_EQ(storage->saveMasked(&unused, 1, &mask, 1, kHash), kNullHandle);
        EXPECT_TRUE(storage->equalsMasked(&unused, 1, kNullHandle, &mask, 1));
        // Filled with 7 so that the check below proves restoreMasked writes zeros to the
        // unselected positions, even though it reports 0 stored values.
        int32_t out[3] = {7, 7, 7};
        EXPECT_EQ(storage->restoreMasked(out, 3, kNullHandle, &mask), 0);
        EXPECT_EQ(Vector(out, out + 3), Vector(3, 0));
        EXPECT_EQ(storage->recordCount(), 0u);
    }
}

TEST(DiscreteStorageKinds, FactoryAndNamesFallBackToCopy) {
    zones::DataAllocator memory;
    struct Case {
        int kind;
        bool compressing;
        const char* name;
    };
    // Kinds outside the known range, here -1 and 9, must give the copying storage and its name
    // instead of a null pointer.
    const Case cases[] = {{0, false, "Copy integers"},
                          {1, true, "Compress integers"},
                          {-1, false, "Copy integers"},
                          {9, false, "Copy integers"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const auto made = makeDiscreteStorage(&memory, false, c.kind);
        ASSERT_NE(made, nullptr);
        // This holds for both kinds, because the compressing storage derives from the copying one.
        // The next check tells them apart.
        EXPECT_NE(dynamic_cast<CopyIntStorage*>(made.get()), nullptr);
        EXPECT_EQ(dynamic_cast<CompressIntStorage*>(made.get()) != nullptr, c.compressing);
        EXPECT_EQ(made->allocator(), &memory);
        EXPECT_STREQ(discreteStorageName(c.kind), c.name);
    }
}

}  // namespace
}  // namespace storage
