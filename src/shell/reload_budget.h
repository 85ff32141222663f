#pragma once

#include <chrono>
#include <cstddef>
#include <deque>

namespace ovela::shell {

// How often a web view may be reloaded after its web process ended: at most
// `limit` reloads within any `period`. A page that keeps taking its process
// down is not reloaded forever.
class ReloadBudget {
 public:
  using Clock = std::chrono::steady_clock;

  ReloadBudget(std::size_t limit, Clock::duration period) : limit_(limit), period_(period) {}

  // Whether a reload at `now` is within the budget; one that is counts.
  bool take(Clock::time_point now) {
    while (!reloads_.empty() && now - reloads_.front() >= period_) reloads_.pop_front();
    if (reloads_.size() >= limit_) return false;
    reloads_.push_back(now);
    return true;
  }

 private:
  std::size_t limit_;
  Clock::duration period_;
  std::deque<Clock::time_point> reloads_;
};

}  // namespace ovela::shell
