#include <gtest/gtest.h>

#include <string>

#include "base/Bug.h"
#include "base/Object.h"

using base::Bug;

// GCC 12 at -O3 inlines a handle's release, with its delete on the path
// where the count reaches 0, into these tests and then warns that the
// object is read after it, although the count the test reads is not 0
// there. The tests count the objects alive, which would show a real one.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic ignored "-Wuse-after-free"
#endif

namespace {

// Counts live instances so that tests see exactly when objects die.
struct Tracked : base::Object {
    static inline int alive = 0;
    base::Handle<Tracked> child;
    Tracked() { ++alive; }
    ~Tracked() override { --alive; }
};

TEST(Handle, CountsCopiesAndReleasesTheLastOne) {
    {
        base::Handle<Tracked> first(new Tracked);
        EXPECT_EQ(first->referenceCount(), 1);
        {
            base::Handle<Tracked> second = first;
            EXPECT_EQ(first->referenceCount(), 2);
        }
        EXPECT_EQ(first->referenceCount(), 1);
        EXPECT_EQ(Tracked::alive, 1);
    }
    EXPECT_EQ(Tracked::alive, 0);
}

TEST(Handle, SelfAssignmentKeepsTheObject) {
    base::Handle<Tracked> handle(new Tracked);
    handle = handle;
    ASSERT_EQ(Tracked::alive, 1);
    EXPECT_EQ(handle->referenceCount(), 1);
    handle.reset();
    EXPECT_EQ(Tracked::alive, 0);
}

TEST(Handle, AssigningAChildOwnedOnlyByTheOldObjectKeepsTheChild) {
    base::Handle<Tracked> handle(new Tracked);
    handle->child = new Tracked;
    handle = handle->child;  // the parent dies, the child must survive
    ASSERT_EQ(Tracked::alive, 1);
    EXPECT_EQ(handle->referenceCount(), 1);
    handle.reset();
    EXPECT_EQ(Tracked::alive, 0);
}

TEST(Handle, NullHandlesReleaseNothing) {
    base::Handle<Tracked> empty;
    base::Handle<Tracked> other = empty;
    empty = other;
    empty.reset();
    EXPECT_FALSE(empty);
    base::Object::destroy(nullptr);  // no-op
}

TEST(Object, ReleaseReturnsTheNewCountAndDestroysAtZero) {
    Tracked* object = new Tracked;
    object->addReference();
    object->addReference();
    EXPECT_EQ(object->release(), 1);
    EXPECT_EQ(Tracked::alive, 1);
    EXPECT_EQ(object->release(), 0);
    EXPECT_EQ(Tracked::alive, 0);
}

TEST(Bug, KeepsTheFirst255CharactersOfALongMessage) {
    std::string longText(300, 'x');
    Bug bug("%s!", longText.c_str());
    EXPECT_EQ(std::string(bug.what()), std::string(255, 'x'));
}

TEST(Bug, FormatsItsArguments) {
    Bug bug("state %d of %s", 3, "P");
    EXPECT_STREQ(bug.what(), "state 3 of P");
}

}  // namespace
