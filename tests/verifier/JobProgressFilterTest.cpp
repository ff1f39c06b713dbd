// The filter through which a search tells its job of every transition.
#include <gtest/gtest.h>

#include <stdexcept>

#include "VerifierFixture.h"
#include "model/fixtures/ModelTest.h"
#include "search/FilterNames.h"
#include "base/OptionKey.h"
#include "search/JobOptionKeys.h"
#include "verifier/EndSinks.h"
#include "verifier/JobProgressFilter.h"

using namespace model;
using verifier::Options;

namespace {

using verifiertest::CountingJob;
using verifiertest::SmallModel;

// Gives back every state and answers as told.
class AnsweringSink : public search::TransitionSink {
public:
    bool put(search::TransitionItem* item) override {
        ++received;
        item->first->release();
        return answer;
    }
    int received = 0;
    bool answer = true;
};

class JobProgressFilterTest : public fixtures::ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        small = verifiertest::buildSmallModel(model);
        filter.connect(&sink);
    }
    void TearDown() override {
        small.system.reset();
        ModelTest::TearDown();
    }
    // Puts one transition of a new state.
    bool putTransition() {
        search::TransitionItem item{fixtures::makeState(*small.system, {SmallModel::kA}), search::emptyEdgeArray()};
        return filter.put(&item);
    }

    SmallModel small;
    verifier::JobProgressFilter filter;
    AnsweringSink sink;
    CountingJob job;
};

TEST_F(JobProgressFilterTest, TellsTheJobOfEachTransitionAndAnswersAsItsOutput) {
    base::setOption(filter, search::keys::JOB, &job);
    EXPECT_TRUE(putTransition());
    sink.answer = false;
    EXPECT_FALSE(putTransition());
    EXPECT_FALSE(putTransition());
    EXPECT_EQ(job.progressCalls, 3);
    EXPECT_EQ(sink.received, 3);
}

TEST_F(JobProgressFilterTest, WithoutAJobItOnlyPassesTransitionsOn) {
    const bool silent = false;
    base::setOption(filter, search::keys::SILENT, &silent);
    EXPECT_TRUE(putTransition());
    EXPECT_EQ(job.progressCalls, 0);
    EXPECT_EQ(sink.received, 1);
}

TEST_F(JobProgressFilterTest, AFailingJobGivesTheStateBack) {
    base::setOption(filter, search::keys::JOB, &job);
    job.failAtCall = 2;
    EXPECT_TRUE(putTransition());
    EXPECT_THROW(putTransition(), std::runtime_error);
    EXPECT_EQ(sink.received, 1);
    // The fixture's pool accounting finds every state given back.
}

// In a search that is not silent the registry's "progress-filter" is the
// job's; the small model takes one transition (A to B). The search owns the
// filter, which leaves the rest of the chain to the search.
TEST_F(JobProgressFilterTest, ASearchThatIsNotSilentReportsItsTransitions) {
    for (bool verbose : {false, true}) {
        SCOPED_TRACE(verbose ? "verbose" : "silent");
        Options options{};
        options.verbose = verbose ? 1 : 0;
        options.passedSetSize = 1 << 16;
        CountingJob searchJob;
        {
            verifiertest::CheckerSearch search(*small.system, options);
            EXPECT_TRUE(search.registry.contains(search::names::PROGRESS));
            search::ReachabilityFilter& owner = search.build(&searchJob);
            verifier::StopSink sink(owner, nullptr);
            search.run(fixtures::discrete(fixtures::constant(0)), sink);
        }
        EXPECT_EQ(searchJob.progressCalls, verbose ? 1 : 0);
    }
}

}  // namespace
