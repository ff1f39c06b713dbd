// Randomized round trips through both integer-vector storages in all three
// families: what is saved reads back, compares equal to itself only, and is
// stored once.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "storage/CompressIntStorage.h"
#include "storage/CopyIntStorage.h"
#include "zones/DataAllocator.h"
#include "zones/Hash.h"

namespace storage {
namespace {

using Vector = std::vector<int32_t>;
using Mask = std::vector<uint32_t>;

// Plain samples hold no negative values, while Signed and Masked ones may. Masked samples also
// carry a mask, and just the selected values are stored.
enum class Family { Plain, Signed, Masked };

// A vector handed to a storage: for the masked family with the mask that
// selects what is stored.
struct Sample {
    Vector values;
    Mask mask;
};

// Bit position % 32 of word position / 32 decides: position 37 is bit 5 of word 1. The mask must
// have a word for the position, as there is no bounds check.
bool selected(const Mask& mask, std::size_t position) { return ((mask[position / 32] >> (position % 32)) & 1) != 0; }

int maskWords(const Mask& mask) { return static_cast<int>(mask.size()); }

// Draws come from one seeded generator, so a failing round can be repeated with the same standard
// library. Adding, removing or reordering a draw changes all the samples after it.
class Samples {
public:
    Samples(unsigned seed, Family family) : rng_(seed), family_(family) {}

    Sample next() {
        Sample sample;
        // The length is drawn first because both the values and the mask are sized by it.
        const int n = length();
        sample.values = values(n);
        if (family_ == Family::Masked) sample.mask = mask(n);
        return sample;
    }

    int uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }

private:
    // Half of the samples have up to 30 values, three in ten up to 300 and two in ten up to 3000.
    // A length of 0 is possible, so the code that uses samples must cope with empty vectors.
    int length() {
        const int pick = uniform(0, 9);
        if (pick < 5) return uniform(0, 30);  // around every inline limit
        if (pick < 8) return uniform(31, 300);
        return uniform(301, 3000);
    }

    bool negativeAllowed() const { return family_ != Family::Plain; }

    int32_t inRange(int32_t low, int32_t high) { return std::uniform_int_distribution<int32_t>(low, high)(rng_); }

    Vector values(int n) {
        constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
        const int32_t kMin = negativeAllowed() ? std::numeric_limits<int32_t>::min() : 0;
        Vector v(static_cast<std::size_t>(n));
        switch (uniform(0, 5)) {
        case 0: {  // small
            // The limits fill 1, 2, 4, 8 and 15 bits. Where negatives are allowed the range is
            // -limit - 1 to limit, so 255 gives -256 to 255.
            const int32_t limit = std::array<int32_t, 5>{1, 3, 15, 255, 0x7fff}[uniform(0, 4)];
            for (int32_t& x : v) x = inRange(negativeAllowed() ? -limit - 1 : 0, limit);
            break;
        }
        case 1:  // large
            for (int32_t& x : v) x = inRange(kMin, kMax);
            break;
        case 2:  // negative, or large for the plain family
            for (int32_t& x : v) x = negativeAllowed() ? inRange(-(1 << 20), -1) : inRange(1 << 24, kMax);
            break;
        case 3: {  // sorted
            const int start = uniform(0, 2);
            // Starts far from zero, near zero or at 0 to 3. The sum can't overflow: at most 3000
            // steps of 1000 on top of 1 << 28 stay below 272 million.
            int32_t x = start == 0 ? inRange(0, 1 << 28) : start == 1 ? inRange(negativeAllowed() ? -50 : 0, 50) : inRange(0, 3);
            const int32_t step = std::array<int32_t, 5>{1, 3, 15, 255, 1000}[uniform(0, 4)];
            // A step may be 0, so neighbours can be equal and the vector is non-decreasing, not
            // strictly ascending.
            for (int32_t& y : v) {
                y = x;
                x += inRange(0, step);
            }
            break;
        }
        case 4: {  // constant
            // One in three of these vectors is all zeros. Where negatives are allowed, another
            // third is all -1; the rest repeat one random non-negative value.
            const int32_t x = uniform(0, 2) == 0 ? 0 : uniform(0, 1) == 0 && negativeAllowed() ? -1 : inRange(0, kMax);
            std::fill(v.begin(), v.end(), x);
            break;
        }
        default:  // mostly small, sometimes large
            // About one value in ten may be large, so a vector whose values are nearly all below 8
            // can still need wide fields.
            for (int32_t& x : v) x = uniform(0, 9) == 0 ? inRange(kMin, kMax) : inRange(0, 7);
            break;
        }
        return v;
    }

    Mask mask(int n) {
        // Rounds up to whole words: 0 values need no word, 32 need one and 33 need two. Bits
        // beyond n stay clear, and expectChangesDetected relies on that when it adds or removes a
        // selected position.
        Mask m(static_cast<std::size_t>((n + 31) / 32), 0);
        // The draws run from 1 to 100, so 0 percent selects nothing and 100 percent selects
        // everything; both extremes occur exactly.
        const int percent = std::array<int, 5>{0, 10, 50, 90, 100}[uniform(0, 4)];
        for (int i = 0; i < n; ++i)
            if (uniform(1, 100) <= percent) m[i / 32] |= uint32_t{1} << (i % 32);
        return m;
    }

    std::mt19937 rng_;
    Family family_;
};

// What the storage keeps of a sample.
Vector storedPart(const Sample& sample, Family family) {
    // For the masked family the kept values close up: {4, 9, 4} with mask bits 0 and 1 set keeps
    // {4, 9}, as does {0, 4, 9} with bits 1 and 2.
    if (family != Family::Masked) return sample.values;
    Vector kept;
    for (std::size_t i = 0; i < sample.values.size(); ++i)
        if (selected(sample.mask, i)) kept.push_back(sample.values[i]);
    return kept;
}

uint32_t hashOf(const Vector& v) {
    // Reading the int32_t values through a pointer to their unsigned counterpart is allowed by the
    // aliasing rules. The length is passed in words, not bytes.
    return zones::hashWords(reinterpret_cast<const uint32_t*>(v.data()), static_cast<uint32_t>(v.size()), 0);
}

// One storage driven through one family.
class FamilyDriver {
public:
    // Keeps a reference to the storage, which must outlive the driver.
    FamilyDriver(CopyIntStorage& storage, Family family) : storage_(storage), family_(family) {}

    handle_t save(const Sample& s) {
        const int n = static_cast<int>(s.values.size());
        // Hashes the stored values, not the whole sample, so two masked samples that keep the same
        // values are saved under the same hash and can share a handle.
        const uint32_t hash = hashOf(storedPart(s, family_));
        switch (family_) {
        case Family::Plain: return storage_.save(s.values.data(), n, hash);
        case Family::Signed: return storage_.saveSigned(s.values.data(), n, hash);
        // The masked case leaves the switch for the return below it, so every path ends in a
        // return.
        case Family::Masked: break;
        }
        return storage_.saveMasked(s.values.data(), n, s.mask.data(), maskWords(s.mask), hash);
    }

    bool equals(const Sample& s, handle_t handle) const {
        const int n = static_cast<int>(s.values.size());
        switch (family_) {
        case Family::Plain: return storage_.equals(s.values.data(), n, handle);
        case Family::Signed: return storage_.equalsSigned(s.values.data(), n, handle);
        case Family::Masked: break;
        }
        return storage_.equalsMasked(s.values.data(), n, handle, s.mask.data(), maskWords(s.mask));
    }

    // What the handle reads back as: the vector, or for the masked family
    // the selected values in place and 0 elsewhere over the sample's length.
    // Checks that the read reports the stored count.
    Vector restore(const Sample& s, handle_t handle) const {
        const int count = storage_.size(handle);
        // Plain and signed reads fill exactly the stored count, but a masked read covers the
        // sample's full length, because it puts the values back at their positions.
        const std::size_t length = family_ == Family::Masked ? s.values.size() : static_cast<std::size_t>(count);
        // The extra last element is a marker that must survive the read; it is removed before the
        // result is returned.
        Vector out(length + 1, 0x5eed);
        int reported;
        switch (family_) {
        case Family::Plain: reported = storage_.restore(out.data(), handle); break;
        case Family::Signed: reported = storage_.restoreSigned(out.data(), handle); break;
        default:
            reported = storage_.restoreMasked(out.data(), static_cast<int>(length), handle, s.mask.data());
            break;
        }
        // For the masked family the reported number is that of the selected values: {4, 9, 4} with
        // mask bits 0 and 1 reports 2 and reads back as {4, 9, 0}.
        EXPECT_EQ(reported, count);
        EXPECT_EQ(out.back(), 0x5eed) << "read past the vector";
        out.pop_back();
        return out;
    }

    Vector expectedRead(const Sample& s) const {
        if (family_ != Family::Masked) return s.values;
        Vector spread(s.values.size(), 0);
        for (std::size_t i = 0; i < s.values.size(); ++i)
            if (selected(s.mask, i)) spread[i] = s.values[i];
        return spread;
    }

private:
    CopyIntStorage& storage_;
    Family family_;
};

// A value that differs from x and stays in the family's domain.
int32_t changed(int32_t x) { return x == std::numeric_limits<int32_t>::max() ? x - 1 : x >= 0 ? x + 1 : x ^ 1; }

// Probes one random changed value, one value more and one value less. The handle must already have
// been saved for s, and the random position comes from the test's own generator, so this call also
// advances the sequence of samples.
void expectChangesDetected(const FamilyDriver& driver, Family family, const Sample& s, handle_t handle,
                           Samples& samples) {
    const std::size_t n = s.values.size();
    if (n > 0) {
        Sample other = s;
        const auto i = static_cast<std::size_t>(samples.uniform(0, static_cast<int>(n) - 1));
        other.values[i] = changed(s.values[i]);
        // A change at an unselected position isn't stored, so there the comparison must still
        // succeed.
        const bool matters = family != Family::Masked || selected(s.mask, i);
        EXPECT_EQ(driver.equals(other, handle), !matters) << "value " << i << " changed";
    }
    // One value more (selected, for the masked family).
    Sample longer = s;
    // Repeats the last value, so in a constant vector just the count gives the difference away.
    longer.values.push_back(n > 0 ? s.values.back() : 0);
    if (family == Family::Masked) {
        // The mask needs another word when n is a multiple of 32: with 32 values there is one
        // word, and position 32 is bit 0 of a second one.
        if (longer.mask.size() * 32 < longer.values.size()) longer.mask.push_back(0);
        longer.mask[n / 32] |= uint32_t{1} << (n % 32);
    }
    EXPECT_FALSE(driver.equals(longer, handle)) << "one value more";
    // One value less (one fewer selected, for the masked family).
    Sample shorter = s;
    if (family == Family::Masked) {
        // Finds the first word with a selected position. The update below clears its lowest set
        // bit: 0b0110 & 0b0101 = 0b0100. The values stay as they are, just one fewer is selected.
        const auto word = std::find_if(shorter.mask.begin(), shorter.mask.end(), [](uint32_t w) { return w != 0; });
        // With nothing selected there is no smaller selection to try.
        if (word == shorter.mask.end()) return;
        *word &= *word - 1;
    } else {
        if (n == 0) return;
        shorter.values.pop_back();
    }
    EXPECT_FALSE(driver.equals(shorter, handle)) << "one value less";
}

struct StorageSetup {
    const char* name;
    bool compressing;
    Family family;
};

// GoogleTest finds this by argument-dependent lookup and prints the setup's name in messages
// instead of its raw bytes.
void PrintTo(const StorageSetup& setup, std::ostream* out) { *out << setup.name; }

class DiscreteRoundTrip : public ::testing::TestWithParam<StorageSetup> {};

TEST_P(DiscreteRoundTrip, SavedVectorsReadBackAndAreStoredOnce) {
    const StorageSetup setup = GetParam();
    // Declared before the storages that hold its address, so that it is destroyed after them.
    zones::DataAllocator memory;
    CompressIntStorage compress(&memory, false);
    CopyIntStorage copy(&memory, false);
    CopyIntStorage& storage = setup.compressing ? compress : copy;
    FamilyDriver driver(storage, setup.family);
    // Gives each setup its own seed: 1 to 3 for the copying storage and 8 to 10 for the
    // compressing one.
    Samples samples(setup.compressing * 7 + static_cast<unsigned>(setup.family) + 1, setup.family);

    // The two maps check that vectors and handles match one to one: handleOf finds an equal vector
    // that got a new handle, vectorOf a handle given to two different vectors. Both use the kept
    // values, so masked samples count as equal when their selections are.
    std::map<Vector, handle_t> handleOf;
    std::map<handle_t, Vector> vectorOf;
    std::vector<std::pair<Sample, handle_t>> saved;
    for (int round = 0; round < 1200; ++round) {
        // Now and then a vector saved before comes again.
        const Sample s = !saved.empty() && samples.uniform(0, 4) == 0
                             ? saved[static_cast<std::size_t>(samples.uniform(0, static_cast<int>(saved.size()) - 1))].first
                             : samples.next();
        SCOPED_TRACE(::testing::Message() << "round " << round << ", length " << s.values.size());
        const Vector kept = storedPart(s, setup.family);
        const uint32_t recordsBefore = storage.recordCount();
        const handle_t handle = driver.save(s);

        // Besides the deliberate repeats, independent samples can also keep equal vectors, for
        // instance empty ones, so the lookup decides which case applies.
        const auto known = handleOf.find(kept);
        if (known != handleOf.end()) {
            EXPECT_EQ(handle, known->second) << "an equal vector got another handle";
            EXPECT_EQ(storage.recordCount(), recordsBefore) << "an equal vector made a record";
        } else {
            const auto clash = vectorOf.find(handle);
            EXPECT_TRUE(clash == vectorOf.end()) << "two different vectors share a handle";
            handleOf[kept] = handle;
            vectorOf[handle] = kept;
        }
        const uint32_t recordsAfter = storage.recordCount();
        // A new vector adds one record, or none if its handle holds it. The subtraction is
        // unsigned, so a count that went down would wrap to a huge number and fail as well.
        EXPECT_LE(recordsAfter - recordsBefore, 1u);
        EXPECT_EQ(driver.save(s), handle);
        EXPECT_EQ(storage.recordCount(), recordsAfter) << "saving again made a record";
        EXPECT_EQ(storage.size(handle), static_cast<int>(kept.size()));
        EXPECT_EQ(driver.restore(s, handle), driver.expectedRead(s));
        EXPECT_TRUE(driver.equals(s, handle));
        expectChangesDetected(driver, setup.family, s, handle, samples);
        saved.emplace_back(s, handle);
        // Stops at the first bad round, because later rounds would repeat the failure many times
        // over. The final pass is skipped too.
        if (HasFailure()) return;
    }
    // Nothing saved later disturbed what was saved before.
    for (const auto& [s, handle] : saved) {
        EXPECT_EQ(driver.restore(s, handle), driver.expectedRead(s));
        EXPECT_TRUE(driver.equals(s, handle));
    }
}

// The names become part of the test names, so they may contain only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    AllFamilies, DiscreteRoundTrip,
    ::testing::Values(StorageSetup{"CopyPlain", false, Family::Plain}, StorageSetup{"CopySigned", false, Family::Signed},
                      StorageSetup{"CopyMasked", false, Family::Masked}, StorageSetup{"CompressPlain", true, Family::Plain},
                      StorageSetup{"CompressSigned", true, Family::Signed}, StorageSetup{"CompressMasked", true, Family::Masked}),
    [](const ::testing::TestParamInfo<StorageSetup>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace storage
