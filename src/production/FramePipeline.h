#pragma once
// Preparing frames for a build: every frame is loaded and made ready for its encoder on worker
// threads (the build's frame source), and handed over in row order, so that whatever the caller does with the frames
// (boxes, adding them to the image) happens as with one thread. Only a small window of
// frames that hold pictures runs ahead of the one taken, so true-colour pictures are never all
// held at once; frames without one (what an encoder kept of a frame itself, reduced) are small
// and run further ahead, so that a picture read again after them starts early.
// Also the two other ways the build waits for work: a per-frame job on all workers, and one
// long step beside a calling thread that keeps the window painting.
#include "codec/Picture.h"
#include "codec/RgbaImage.h"

#include <QString>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace framora {

struct FrameWork;  // production/FrameEncoder.h

// One frame read from disk and made ready for its encoder, or the error that stopped it.
struct LoadedFrame {
  std::shared_ptr<const Picture> picture;
  RgbaImage canvas;                 // placed on the canvas in true colour (encoders that want it)
  std::shared_ptr<FrameWork> work;  // what the encoder prepared from it
  QString error;  // not empty: loading or preparing failed (a sentence naming the file)
};

// Loads frame `index`; called on the workers.
using FrameLoader = std::function<LoadedFrame(int index)>;

// While the calling thread waits for workers it calls this every ~15 ms (the window repaints);
// it must not start another command. Unset: the thread just waits.
using IdleHandler = std::function<void()>;

class FramePipeline {
public:
  // threads 0: everything on the calling thread, in take(). window: frames holding a picture
  // or a canvas prepared ahead of the one taken next (at least 1); frames holding neither run
  // up to kLightWindows windows ahead.
  FramePipeline(FrameLoader load, int count, int threads, int window);
  ~FramePipeline();
  FramePipeline(const FramePipeline&) = delete;
  FramePipeline& operator=(const FramePipeline&) = delete;

  // Frame `index`; call it for 0, 1, 2, ... in order.
  LoadedFrame take(int index, const IdleHandler& idle);

  // A frame without pixels is a byte a pixel at most where a canvas is four.
  static constexpr int kLightWindows = 4;

private:
  void run();

  FrameLoader load_;
  std::vector<std::optional<LoadedFrame>> results_;
  int window_;
  int heavy_ = 0;  // frames ahead that hold pixels, or are still loading
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  int next_ = 0, consumed_ = 0;
  bool stop_ = false;
  std::vector<std::thread> workers_;
};

// job(0) ... job(count - 1) on `threads` worker threads, in any order; the calling thread
// waits (calling idle). With one thread and no idle handler the jobs run here. The first
// exception a job throws reaches the caller once all jobs have ended.
void ForEachOnWorkers(int count, int threads, const std::function<void(int)>& job, const IdleHandler& idle);

// One long step on a helper thread while the calling thread calls idle; without idle it
// simply runs here. Exceptions reach the caller.
void RunWithIdle(const std::function<void()>& step, const IdleHandler& idle);

// While a caller waits it calls idle this often.
inline constexpr std::chrono::milliseconds kIdleTick{15};

// Jobs that run beside the calling thread while it goes on, their results handed back in the
// order the jobs were given. At most twice `threads` wait or run at once. With one thread the
// caller waits for each job in Add (it runs there when there is no idle handler). Waiting for
// a result calls idle at least once. Destroying it waits for the jobs still running.
template <typename Result>
class OrderedJobs {
public:
  using Done = std::function<void(Result)>;
  OrderedJobs(int threads, IdleHandler idle) : threads_(std::max(1, threads)), idle_(std::move(idle)) {}
  OrderedJobs(const OrderedJobs&) = delete;
  OrderedJobs& operator=(const OrderedJobs&) = delete;

  // Queues `job`; results that are due go to `done` first. A job's exception reaches the caller
  // of the Add or Finish that takes its result.
  void Add(std::function<Result()> job, const Done& done) {
    while (!running_.empty() && running_.front().wait_for(std::chrono::seconds(0)) == std::future_status::ready)
      takeOldest(done);
    if (threads_ == 1 && !idle_) {
      done(job());
      return;
    }
    while (running_.size() >= 2 * static_cast<std::size_t>(threads_)) takeOldest(done);
    running_.push_back(std::async(std::launch::async, std::move(job)));
    if (threads_ == 1) takeOldest(done);
  }
  // Every result still to come, in order.
  void Finish(const Done& done) {
    while (!running_.empty()) takeOldest(done);
  }

private:
  void takeOldest(const Done& done) {
    std::future<Result>& oldest = running_.front();
    if (idle_) {
      do idle_();
      while (oldest.wait_for(kIdleTick) != std::future_status::ready);
    }
    Result result = oldest.get();
    running_.pop_front();
    done(std::move(result));
  }

  int threads_;
  IdleHandler idle_;
  std::deque<std::future<Result>> running_;
};

// The worker threads a build uses for a thread-count setting: 0 means one per core.
int WorkerThreads(int setting);

} // namespace framora
