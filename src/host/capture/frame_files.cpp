#include "host/capture/frame_files.h"

#include <algorithm>

#include "host/capture/png_writer.h"
#include "host/quoted_text.h"
#include "host/stop_signals.h"

namespace host {

namespace {
// Frames waiting per worker before add() waits: enough to keep every worker busy, few
// enough that waiting pictures (up to 864 KB each in text modes) stay small.
constexpr size_t kQueuedPerWorker = 4;
constexpr unsigned kMaxWorkers = 4;
}  // namespace

struct FrameFiles::Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
  std::once_flag encoded;
  std::vector<uint8_t> png;  // empty until encoded, or when encoding failed
};

FrameFiles::FrameFiles(unsigned threads) : thread_count_(threads) {
  if (thread_count_ == 0) {
    thread_count_ = std::clamp(std::thread::hardware_concurrency(), 1u, kMaxWorkers);
  }
}

FrameFiles::~FrameFiles() {
  finish();
}

void FrameFiles::add(const std::string& path, int width, int height,
                     const std::vector<uint8_t>& rgb, bool same_as_last, bool replace) {
  if (failed()) return;
  const bool repeat =
      last_ != nullptr &&
      (same_as_last || (last_->width == width && last_->height == height && last_->rgb == rgb));
  if (!repeat) {
    auto picture = std::make_shared<Picture>();
    picture->width = width;
    picture->height = height;
    picture->rgb = rgb;
    last_ = std::move(picture);
  }
  std::unique_lock lock(mutex_);
  if (workers_.empty()) {
    closing_ = false;
    for (unsigned i = 0; i < thread_count_; ++i) workers_.emplace_back([this] { work(); });
  }
  job_taken_or_done_.wait(lock, [this] { return jobs_.size() < kQueuedPerWorker * thread_count_; });
  jobs_.push_back({path, replace, last_});
  job_queued_.notify_one();
}

void FrameFiles::work() {
  // The stop signals go to the program's own thread, which decides what they end.
  const StopSignalsHeld held;
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      job_queued_.wait(lock, [this] { return closing_ || !jobs_.empty(); });
      if (jobs_.empty()) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
      ++running_jobs_;
      job_taken_or_done_.notify_all();
    }
    // After a failure the rest are dropped: the run is ending.
    bool written = true;
    std::string why;
    if (!failed()) {
      Picture& picture = *job.picture;
      std::call_once(picture.encoded, [&picture] {
        picture.png = encode_png(picture.width, picture.height, picture.rgb.data());
      });
      written = write_png_bytes(job.path, picture.png, job.replace, &why);
    }
    std::lock_guard lock(mutex_);
    --running_jobs_;
    if (!written && !failed()) {
      error_ = why.empty() ? "cannot write frame " + quoted_text(job.path) : why;
      failed_ = true;
    }
    job_taken_or_done_.notify_all();
  }
}

std::string FrameFiles::finish() {
  {
    std::unique_lock lock(mutex_);
    job_taken_or_done_.wait(lock, [this] { return jobs_.empty() && running_jobs_ == 0; });
    closing_ = true;
    job_queued_.notify_all();
  }
  for (std::thread& worker : workers_) worker.join();
  workers_.clear();
  last_.reset();
  return error_;
}

}  // namespace host
