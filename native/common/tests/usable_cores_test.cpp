#include "common/usable_cores.hpp"

#include <gtest/gtest.h>
#include <sched.h>

namespace tarvello::common {
namespace {

// Confined to one core, the process has one, whatever the machine holds; let go, it has
// every core of its mask again.
TEST(UsableCores, FollowTheCoresTheProcessMayUse) {
    cpu_set_t before;
    ASSERT_EQ(sched_getaffinity(0, sizeof(before), &before), 0);
    int first = 0;
    while (!CPU_ISSET(first, &before)) ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof(one), &one), 0);
    const unsigned confined = usableCores();
    ASSERT_EQ(sched_setaffinity(0, sizeof(before), &before), 0);
    EXPECT_EQ(confined, 1u);
    EXPECT_EQ(usableCores(), static_cast<unsigned>(CPU_COUNT(&before)));
}

}  // namespace
}  // namespace tarvello::common
