// Many of our processes at once on one store: nothing lost, nothing doubled, the snapshot agrees
// with the queues, and a reader never sees a queue shrink or fail to read.
#include "tests/support/store_stress.h"

#include <gtest/gtest.h>

TEST(StoreStress, ConcurrentCommitsAndTapsFromSeparateProcessesLoseNothing) {
    const kavro::test::StressReport report = kavro::test::runStoreStress({});
    for (const std::string& fault : report.faults) {
        ADD_FAILURE() << fault;
    }
    EXPECT_EQ(report.capturesSeen, 30);
    EXPECT_EQ(report.togglesQueued, 30);
    EXPECT_GT(report.completionsQueued, 0);
    EXPECT_GT(report.readerPolls, 0);
}
