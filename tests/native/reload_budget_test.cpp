#include "shell/reload_budget.h"

#include <gtest/gtest.h>

using ovela::shell::ReloadBudget;
using namespace std::chrono_literals;

TEST(ReloadBudget, ThreeReloadsWithinAnyMinute) {
  struct Case {
    std::chrono::milliseconds at;
    bool reloads;
  };
  // Three reloads, a fourth refused within the minute; at 60 s the first has
  // left the minute, and so on.
  const Case cases[] = {
      {0ms, true},      {1000ms, true},   {2000ms, true},   {3000ms, false},
      {59999ms, false}, {60000ms, true},  {60500ms, false}, {61000ms, true},
      {62000ms, true},  {62001ms, false}, {200000ms, true},
  };

  ReloadBudget budget(3, 1min);
  const auto start = ReloadBudget::Clock::time_point{} + 1h;
  for (const Case& c : cases) EXPECT_EQ(budget.take(start + c.at), c.reloads) << c.at.count();
}
