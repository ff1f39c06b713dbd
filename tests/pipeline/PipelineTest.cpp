/*
 * Checks the building blocks of a processing pipeline: a collection that owns its members, sinks
 * chained so that a refusal stops the item, filters with an observer, and helpers that connect
 * stages or wrap a function as a sink. Items travel as pointers through put(), whose bool answer
 * comes back along the same path; small recording and counting sinks make both directions visible.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "pipeline/Adapters.h"
#include "pipeline/ConnectableCollection.h"

namespace {

using Log = std::vector<std::string>;

// A member that records every call it receives under its name.
struct Recorder : pipeline::Connectable {
    Recorder(std::string name, Log& log) : name(std::move(name)), log(log) {}
    ~Recorder() override { log.push_back("delete " + name); }
    void init() override { log.push_back("init " + name); }
    void finish() override { log.push_back("finish " + name); }
    void setProperty(const char* key, const void*) override { log.push_back(std::string(key) + " " + name); }
    std::string name;
    Log& log;
};

TEST(ConnectableCollection, CallsAndDeletesMembersInReverseOrderOfAdding) {
    // Declared outside the block below, because the members still write to it when the collection
    // deletes them at the block's end.
    Log log;
    {
        pipeline::ConnectableCollection members;
        members.add(std::make_unique<Recorder>("A", log));
        // An empty pointer is accepted and leaves no trace: the log below has no entry between B
        // and A.
        members.add(std::unique_ptr<Recorder>());
        members.add(std::make_unique<Recorder>("B", log));
        members.add(std::make_unique<Recorder>("C", log));
        members.init();
        members.setProperty("key", nullptr);
        members.finish();
    }
    EXPECT_EQ(log, (Log{"init C", "init B", "init A", "key C", "key B", "key A", "finish C", "finish B",
                        "finish A", "delete C", "delete B", "delete A"}));
}

// Accepts or refuses every item, counting the calls.
struct CountingSink : pipeline::Sink<int> {
    explicit CountingSink(bool accepts) : accepts(accepts) {}
    bool put(int*) override {
        ++calls;
        return accepts;
    }
    bool accepts;
    int calls = 0;
};

constexpr char kWatchedKey[] = "old-quelbine:STOP";

// Answers only its own key, by address.
struct KeyWatcher : pipeline::Sink<int> {
    bool put(int*) override { return true; }
    void setProperty(const char* key, const void* value) override {
        // The value is read only after the key has matched, since the key alone tells what type
        // the void pointer refers to.
        if (key == kWatchedKey) seen = *static_cast<const int*>(value);
    }
    int seen = 0;
};

TEST(Connectable, KeysAreComparedByAddressNotByText) {
    KeyWatcher watcher;
    int one = 1, two = 2;
    // The string holds its own copy of the characters, so c_str() gives equal text at another
    // address and the watcher must stay at 0.
    std::string sameText = kWatchedKey;
    watcher.setProperty(sameText.c_str(), &two);
    EXPECT_EQ(watcher.seen, 0);
    watcher.setProperty(kWatchedKey, &one);
    EXPECT_EQ(watcher.seen, 1);
}

TEST(While, EmptyAcceptsAndAFirstRefusalStopsTheChain) {
    pipeline::While<int> empty;
    int item = 0;
    EXPECT_TRUE(empty.put(&item));

    pipeline::While<int> chain;
    CountingSink first(true), second(false), third(true);
    chain.connect(&first);
    chain.connect(&second);
    chain.connect(&third);
    EXPECT_FALSE(chain.put(&item));
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(second.calls, 1);
    // The first sink accepts, the second refuses, and the item never reaches the third.
    EXPECT_EQ(third.calls, 0);

    chain.clear();
    EXPECT_TRUE(chain.put(&item));
    // The count is still 1, so after clear() the first sink is no longer called and the chain
    // accepts as an empty one does.
    EXPECT_EQ(first.calls, 1);
}

struct Gate : pipeline::ObservableFilter<int>::Observer {
    explicit Gate(bool open) : open(open) {}
    bool before(int*) override { return open; }
    bool open;
};

TEST(ObservableFilter, ClosedObserverKeepsItemsAndDefaultForwardsTheAnswer) {
    int item = 0;
    for (bool outputAccepts : {true, false}) {
        CountingSink output(outputAccepts);
        // The base Observer used as it is lets items through, so the filter's answer is that of
        // the output, whether true or false.
        pipeline::ObservableFilter<int>::Observer plain;
        pipeline::ObservableFilter<int> filter(&plain);
        filter.connect(&output);
        EXPECT_EQ(filter.put(&item), outputAccepts);
        EXPECT_EQ(output.calls, 1);
    }
    CountingSink output(true);
    Gate closed(false);
    pipeline::ObservableFilter<int> filter(&closed);
    filter.connect(&output);
    // The output would accept, so the refusal comes from the closed gate itself.
    EXPECT_FALSE(filter.put(&item));
    EXPECT_EQ(output.calls, 0);
}

struct Doubler : pipeline::AbstractFilter<int, int> {
    bool put(int* item) override {
        *item *= 2;
        // The output is used without a check, so a Doubler has to be connected before its first
        // item.
        return output->put(item);
    }
};

TEST(Chain, SkipsAbsentStagesAndConnectsPresentOnes) {
    Doubler source, stage;
    CountingSink end(true);
    // An absent stage gives back the previous tail, so calls can be strung together without
    // testing for null.
    pipeline::Generator<int>* tail = pipeline::chain<int>(&source, nullptr);
    EXPECT_EQ(tail, &source);
    tail = pipeline::chain<int>(tail, &stage);
    EXPECT_EQ(tail, &stage);
    tail->connect(&end);
    int item = 3;
    EXPECT_TRUE(source.put(&item));
    // 3 is doubled by source and again by stage, 3 * 2 * 2 = 12; a stage left out would give 6.
    EXPECT_EQ(item, 12);
    EXPECT_EQ(end.calls, 1);
}

TEST(FunctionToSinkAdapter, ReturnsTheFunctionsAnswer) {
    std::vector<int> seen;
    auto sink = pipeline::makeSinkAdapter<int>([&seen](int* item) {
        seen.push_back(*item);
        return *item > 0;
    });
    int positive = 4, negative = -1;
    EXPECT_TRUE(sink->put(&positive));
    EXPECT_FALSE(sink->put(&negative));
    // Both items reached the function in order, including the one it refused.
    EXPECT_EQ(seen, (std::vector<int>{4, -1}));
}

}  // namespace
