// The run's memory budget: refusal over the whole limit, waiting for memory
// that other files hold, and the order in which waiting files are served.
#include <gtest/gtest.h>

#include <thread>

#include "pipeline/memory_budget.h"
#include "platform/platform.h"

TEST(MemoryBudget, MoreThanTheWholeLimitIsRefusedAtOnce) {
    MemoryBudget budget(100);
    EXPECT_FALSE(budget.Take(101));
    EXPECT_TRUE(budget.Take(100));  // nothing was held by the refusal
    budget.Give(100);
}

TEST(MemoryBudget, AFileThatDoesNotFitWaitsAndLaterOnesWaitBehindIt) {
    MemoryBudget budget(100);
    ASSERT_TRUE(budget.Take(60));
    // 50 does not fit beside the 60 held; the 10 asked after it would, but
    // waits its turn, so both stay in line until the 60 come back.
    std::thread big([&] { budget.Take(50); });
    while (budget.Waiting() < 1) std::this_thread::yield();
    std::thread small([&] { budget.Take(10); });
    while (budget.Waiting() < 2) std::this_thread::yield();
    plat::SleepMilliseconds(50);
    EXPECT_EQ(budget.Waiting(), 2u);
    budget.Give(60);
    big.join();
    small.join();
    EXPECT_EQ(budget.Waiting(), 0u);
    budget.Give(60);
    EXPECT_TRUE(budget.Take(100));
}

TEST(MemoryBudget, MegabytesAreRoundedUp) {
    EXPECT_EQ(MegabytesUp(0), 0u);
    EXPECT_EQ(MegabytesUp(kMegabyte), 1u);
    EXPECT_EQ(MegabytesUp(kMegabyte + 1), 2u);
}

TEST(MemoryBudget, DefaultIsAtMostOneGigabyte) {
    uint64_t physical = plat::GetPhysicalMemory();
    uint64_t expected = 1024 * kMegabyte;
    if (physical != 0 && physical / 4 < expected) expected = physical / 4;
    EXPECT_EQ(DefaultMemoryLimit(), expected);
}
