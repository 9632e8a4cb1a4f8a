// PNG frames written beside the running program: worker threads encode and write them
// while the program runs on, and a frame that repeats the picture of the frame before
// gets that picture's bytes again instead of a second encoding. Each file is whole under
// its name; they complete in any order.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace host {

class FrameFiles {
 public:
  // `threads` workers; 0: one per core of the machine, at most four.
  explicit FrameFiles(unsigned threads = 0);
  ~FrameFiles();
  FrameFiles(const FrameFiles&) = delete;
  FrameFiles& operator=(const FrameFiles&) = delete;

  // Queues the file `path` of a width x height RGB picture. `same_as_last`: the caller
  // knows the picture is the one it queued last (otherwise the pixels are compared);
  // `replace`: a file of that name may be replaced (--force). Waits while many frames
  // are queued already; does nothing once a frame failed.
  void add(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb,
           bool same_as_last, bool replace);
  // A frame could not be written; the message comes from finish().
  bool failed() const { return failed_.load(std::memory_order_relaxed); }
  // Waits until every queued frame is written or dropped and ends the workers; "" when
  // all were written, else what failed first.
  std::string finish();

 private:
  struct Picture;
  struct Job {
    std::string path;
    bool replace = false;
    std::shared_ptr<Picture> picture;
  };
  void work();

  unsigned thread_count_;
  std::vector<std::thread> workers_;
  std::shared_ptr<Picture> last_;  // the picture queued last
  std::mutex mutex_;
  std::condition_variable job_queued_;
  std::condition_variable job_taken_or_done_;
  std::deque<Job> jobs_;
  unsigned running_jobs_ = 0;
  bool closing_ = false;
  std::string error_;
  std::atomic<bool> failed_{false};
};

}  // namespace host
