/*
 * Runs OrderedJobs with one to four threads and checks that each result reaches its callback in
 * the order the jobs were added, even when later jobs end first. Exceptions from a job or from the
 * idle handler must come out to the caller. It then counts how many loads FramePipeline starts
 * before and after the first take.
 */
#include "production/FramePipeline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace framora {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Jobs = OrderedJobs<Bytes>;

// Earlier jobs take longer, so later ones are done first when several run at once.
std::function<Bytes()> job(int i, int count) {
  return [i, count] {
    // With count 12, job 0 sleeps 24 ms and job 11 sleeps 2 ms, so with several threads the
    // results finish in reverse.
    std::this_thread::sleep_for(std::chrono::milliseconds(2 * (count - i)));
    return Bytes{static_cast<std::uint8_t>(i)};
  };
}

TEST(OrderedJobs, HandsResultsBackInTheOrderTheJobsCame) {
  constexpr int kJobs = 12;
  for (const int threads : {1, 2, 4})
    for (const bool withIdle : {false, true}) {
      SCOPED_TRACE(testing::Message() << "threads " << threads << " idle " << withIdle);
      int idleCalls = 0;
      Jobs jobs(threads, withIdle ? IdleHandler([&] { ++idleCalls; }) : IdleHandler());
      Bytes seen;
      const auto done = [&](Bytes b) { seen.insert(seen.end(), b.begin(), b.end()); };
      for (int i = 0; i < kJobs; ++i) jobs.Add(job(i, kJobs), done);
      jobs.Finish(done);
      Bytes expected;
      for (int i = 0; i < kJobs; ++i) expected.push_back(static_cast<std::uint8_t>(i));
      EXPECT_EQ(seen, expected);
      if (withIdle) {
        // Finish is expected to call a set idle handler at least once while it waits, for every
        // thread count.
        EXPECT_GE(idleCalls, 1);
      }
    }
}

TEST(OrderedJobs, AJobsErrorReachesTheCallerAndAStopFromIdleEndsTheWait) {
  for (const int threads : {1, 2}) {
    SCOPED_TRACE(threads);
    Jobs jobs(threads, {});
    const auto ignore = [](Bytes) {};
    EXPECT_THROW(
        {
          jobs.Add(job(0, 1), ignore);
          jobs.Add([]() -> Bytes { throw std::runtime_error("disk full"); }, ignore);
          jobs.Finish(ignore);
        },
        std::runtime_error);
  }
  struct Stopped {};
  // An exception from the idle handler ends Finish's wait and reaches the caller as it was thrown.
  Jobs jobs(2, [] { throw Stopped{}; });
  jobs.Add(job(0, 1), [](Bytes) {});
  EXPECT_THROW(jobs.Finish([](Bytes) {}), Stopped);
}

// Frames that hold a canvas stay within the window; frames that hold none run further ahead,
// but not without end.
TEST(FramePipeline, FramesWithoutPixelsRunFurtherAheadThanTheWindow) {
  constexpr int kWindow = 2;
  struct Case {
    bool pixels;
    int ahead;
  } cases[] = {{true, kWindow}, {false, FramePipeline::kLightWindows * kWindow}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pixels);
    std::atomic<int> started{0};
    FramePipeline pipeline(
        [&](int) {
          ++started;
          LoadedFrame f;
          if (c.pixels) f.canvas = RgbaImage(1, 1);
          return f;
        },
        40, 2, kWindow);
    const auto settles = [&](int n) {
      // Polls for up to 500 x 10 ms until n loads have begun, then waits 50 ms more, so a pipeline
      // that passes its limit is caught.
      for (int i = 0; i < 500 && started < n; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      std::this_thread::sleep_for(std::chrono::milliseconds(50));  // time to go too far
      return started.load();
    };
    EXPECT_EQ(settles(c.ahead), c.ahead);
    // Taking frame 0 frees one place, so exactly one more load may start.
    pipeline.take(0, {});
    EXPECT_EQ(settles(c.ahead + 1), c.ahead + 1);
  }
}

} // namespace
} // namespace framora
