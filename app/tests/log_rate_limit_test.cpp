// The log's rate limit on a virtual clock: a burst, then the steady rate; the first dropped line
// and the count of the dropped ones when a line passes again.

#include "app/log_rate_limit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvo::app {
namespace {

TEST(LogRateLimit, ABurstPassesThenTheRateAndDroppedLinesAreSaidOnceAndCounted) {
  platform::VirtualClock clock(5000);
  CLogRateLimit limit(clock, 3, 2);  // 3 at once, then 2 a second
  struct Step {
    std::uint64_t advanceMs;  // before the line
    bool pass;
    bool firstDropped;
    std::uint64_t droppedBefore;
  };
  const std::vector<Step> steps = {
      {0, true, false, 0},    {0, true, false, 0},   {0, true, false, 0},  // the burst
      {0, false, true, 0},    {0, false, false, 0},  {499, false, false, 0},  // half a place too few
      {1, true, false, 3},                                                   // 500 ms: one place
      {0, false, true, 0},    {500, true, false, 1},
      {60000, true, false, 0}, {0, true, false, 0},  {0, true, false, 0},  // a long pause refills the burst only
      {0, false, true, 0},
  };
  for (std::size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE("line " + std::to_string(i));
    clock.AdvanceMs(steps[i].advanceMs);
    const CLogRateLimit::Verdict verdict = limit.Take();
    EXPECT_EQ(verdict.pass, steps[i].pass);
    EXPECT_EQ(verdict.firstDropped, steps[i].firstDropped);
    EXPECT_EQ(verdict.droppedBefore, steps[i].droppedBefore);
  }
}

}  // namespace
}  // namespace orvo::app
