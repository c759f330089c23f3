/*
 * Frames are loaded on worker threads by FramePipeline and handed back strictly in index order by
 * take(). Workers and take() share one mutex and one result slot per frame: wake_ lets workers
 * start more frames, and done_ tells take() a slot was filled. heavy_ caps frames holding pixels
 * at window_ ahead, while light frames may run up to kLightWindows windows beyond the last one
 * taken. ForEachOnWorkers and RunWithIdle keep the caller calling idle each tick while helper
 * threads work, and pass their exceptions back.
 */
#include "production/FramePipeline.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>

namespace framora {

namespace {

// Frames with only an error or encoder work count as light.
bool HoldsPixels(const LoadedFrame& f) { return f.picture || !f.canvas.pixels.empty(); }

// Waits until done() holds, calling idle at least once and then every tick.
void waitCallingIdle(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                     const std::function<bool()>& done, const IdleHandler& idle) {
  if (!idle) {
    cv.wait(lock, done);
    return;
  }
  // The do-while calls idle before the first wait, so even a job that ends at once gets one idle
  // call.
  do {
    lock.unlock();
    idle();
    lock.lock();
  } while (!cv.wait_for(lock, kIdleTick, done));
}

} // namespace

int WorkerThreads(int setting) {
  // hardware_concurrency may report 0; max keeps at least one thread.
  return setting > 0 ? setting : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

FramePipeline::FramePipeline(FrameLoader load, int count, int threads, int window)
    : load_(std::move(load)), results_(static_cast<std::size_t>(std::max(0, count))), window_(std::max(1, window)) {
  const int n = static_cast<int>(results_.size());
  // No more threads than frames; with 0 threads, take() loads on the caller.
  threads = std::clamp(threads, 0, std::max(0, n));
  for (int t = 0; t < threads; ++t) workers_.emplace_back([this] { run(); });
}

FramePipeline::~FramePipeline() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  for (auto& w : workers_) w.join();
}

LoadedFrame FramePipeline::take(int index, const IdleHandler& idle) {
  if (workers_.empty()) return load_(index);
  std::unique_lock lock(mutex_);
  auto& slot = results_[static_cast<std::size_t>(index)];
  while (!slot) {
    if (idle) {
      lock.unlock();
      idle();
      lock.lock();
      // A worker may have filled the slot while the lock was released for idle.
      if (slot) break;
      done_.wait_for(lock, kIdleTick);
    } else {
      done_.wait(lock);
    }
  }
  LoadedFrame frame = std::move(*slot);
  slot.reset();
  if (HoldsPixels(frame)) --heavy_;
  consumed_ = index + 1;
  lock.unlock();
  wake_.notify_all();
  return frame;
}

void FramePipeline::run() {
  const int n = static_cast<int>(results_.size());
  for (;;) {
    int index;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] {
        // Example: window 2 and consumed_ 3 let a worker start next_ only while fewer than 2
        // frames are heavy and next_ is below 3 + 4 * 2 = 11.
        return stop_ || next_ >= n || (heavy_ < window_ && next_ < consumed_ + kLightWindows * window_);
      });
      if (stop_ || next_ >= n) return;
      index = next_++;
      ++heavy_;  // until it is known to hold none
    }
    LoadedFrame frame = load_(index);
    const bool light = !HoldsPixels(frame);
    {
      std::lock_guard lock(mutex_);
      if (light) --heavy_;
      results_[static_cast<std::size_t>(index)] = std::move(frame);
    }
    done_.notify_all();
    // A light result frees a heavy place at once; heavy frames free theirs in take().
    if (light) wake_.notify_all();
  }
}

void ForEachOnWorkers(int count, int threads, const std::function<void(int)>& job, const IdleHandler& idle) {
  if (count <= 0) return;
  threads = std::clamp(threads, 1, count);
  if (threads == 1 && !idle) {
    for (int i = 0; i < count; ++i) job(i);
    return;
  }
  std::atomic<int> next{0};
  std::mutex m;
  std::condition_variable cv;
  int running = threads;
  std::exception_ptr error;
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t)
    workers.emplace_back([&] {
      try {
        for (int i; (i = next++) < count;) job(i);
      } catch (...) {
        // Each worker's next fetch then fails the loop test.
        next = count;  // the others stop at their next job
        std::lock_guard lock(m);
        if (!error) error = std::current_exception();
      }
      std::lock_guard lock(m);
      if (--running == 0) cv.notify_all();
    });
  try {
    std::unique_lock lock(m);
    waitCallingIdle(lock, cv, [&] { return running == 0; }, idle);
  } catch (...) {
    // idle threw (a cancelled build): no new jobs, the running ones end, then it goes on up.
    next = count;
    // The workers reference this function's locals, so they must end before the exception leaves.
    for (auto& w : workers) w.join();
    throw;
  }
  for (auto& w : workers) w.join();
  if (error) std::rethrow_exception(error);
}

void RunWithIdle(const std::function<void()>& step, const IdleHandler& idle) {
  if (!idle) {
    step();
    return;
  }
  ForEachOnWorkers(1, 1, [&](int) { step(); }, idle);
}

} // namespace framora
