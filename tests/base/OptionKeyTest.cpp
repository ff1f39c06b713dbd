/*
 * Checks that option keys carry typed values through an untyped pointer and that a value of the
 * wrong type does not compile. The static assertions settle which types a key accepts; the tests
 * then send values with base::setOption to a receiver that finds the key and reads the value back.
 * Keys are matched by address, so equal text alone is not enough.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/OptionKey.h"

namespace {

struct Thing {
    int id = 0;
};
struct Other {};
int costOf(const Thing*) { return 7; }
using Cost = int (*)(const Thing*);

const base::OptionKey<Thing> THING("test:THING");
const base::OptionKey<const bool> FLAG("test:FLAG");
const base::OptionKey<Cost> COST("test:COST");
const base::ReservedKey UNUSED("test:UNUSED");

// Keeps what the last setProperty carried, the way a component does.
struct Receiver {
    Thing* thing = nullptr;
    bool flag = false;
    Cost cost = nullptr;
    int ignored = 0;

    void setProperty(const char* key, const void* value) {
        if (key == THING) {
            thing = THING.read(value);
        } else if (key == FLAG) {
            // The flag is copied out of the pointer, so this key needs a value that is not null,
            // unlike the two others, which keep what they read.
            flag = *FLAG.read(value);
        } else if (key == COST) {
            cost = COST.read(value);
        } else {
            ++ignored;
        }
    }
};

// A call that does not compile makes the concept false instead of stopping the build, so refusals
// can be asserted too.
template <class Key, class Value>
concept Sendable = requires(Receiver& receiver, const Key& key, Value value) { base::setOption(receiver, key, value); };

// What a sender may pass for a key: exactly the key's type (and null).
static_assert(Sendable<decltype(THING), Thing*>);
static_assert(Sendable<decltype(THING), std::nullptr_t>);
static_assert(!Sendable<decltype(THING), Other*>);
static_assert(!Sendable<decltype(THING), const Thing*>, "a read-write value cannot come from a const object");
static_assert(!Sendable<decltype(THING), int>);
static_assert(Sendable<decltype(FLAG), bool*>);
static_assert(Sendable<decltype(FLAG), const bool*>);
static_assert(!Sendable<decltype(FLAG), const int*>);
static_assert(Sendable<decltype(COST), Cost>);
static_assert(!Sendable<decltype(COST), int (*)(const Other*)>);
static_assert(!Sendable<decltype(COST), Thing*>);
static_assert(!Sendable<decltype(UNUSED), const void*>, "a reserved key cannot be sent");

TEST(OptionKey, CarriesEachKindOfValueThroughTheUntypedPointer) {
    Receiver receiver;
    Thing thing;
    const bool yes = true;
    base::setOption(receiver, THING, &thing);
    base::setOption(receiver, FLAG, &yes);
    base::setOption(receiver, COST, &costOf);
    EXPECT_EQ(receiver.thing, &thing);
    EXPECT_TRUE(receiver.flag);
    ASSERT_EQ(receiver.cost, &costOf);
    EXPECT_EQ(receiver.cost(&thing), 7);

    // Null still goes through each key's own branch and clears the field, which is why ignored
    // stays 0.
    base::setOption(receiver, THING, nullptr);
    base::setOption(receiver, COST, nullptr);
    EXPECT_EQ(receiver.thing, nullptr);
    EXPECT_EQ(receiver.cost, nullptr);
    EXPECT_EQ(receiver.ignored, 0);
}

TEST(OptionKey, IsKnownByItsAddressNotItsText) {
    Receiver receiver;
    Thing thing;
    // The copy has the same characters at another address.
    const std::string sameText = THING.name();
    EXPECT_EQ(sameText, "test:THING");
    receiver.setProperty(sameText.c_str(), THING.carry(&thing));
    receiver.setProperty(UNUSED.name(), nullptr);
    EXPECT_EQ(receiver.thing, nullptr);
    // One for the copied text and one for the reserved key, which the receiver does not know.
    EXPECT_EQ(receiver.ignored, 2);
}

}  // namespace
