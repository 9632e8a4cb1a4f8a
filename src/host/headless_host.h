// The headless host: runs the virtual PC as fast as the host allows, presses the
// script's keys at their virtual times, and writes what was asked for: the trace,
// PNG frames, the speakers' sound as WAV.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/host_schedule.h"
#include "host/options.h"
#include "host/speaker_mix.h"
#include "host/trace_sink.h"
#include "host/wav_writer.h"
#include "platform/machine.h"
#include "platform/vga.h"

namespace host {

class HeadlessHost : public pc::HostLink {
 public:
  HeadlessHost(const Options& options, std::vector<ScriptKey> keys);

  // Creates the output files and folders; "" when all is well, else the message.
  std::string open_outputs();
  // After the machine's reset (the host is attached before it).
  void start();
  // After the program ended: the last sound, files closed. "" or what failed.
  std::string finish();

  void on_retrace(uint64_t index) override;
  void on_host_event() override { schedule_.on_host_event(); }
  void on_trace(const std::string& line) override { trace_.write(line); }

  uint64_t frames_written() const { return frames_written_; }

 private:
  void drain_audio();
  void write_frame(uint64_t index);

  Options options_;
  HostSchedule schedule_;
  TraceSink trace_;
  WavWriter wav_;
  std::unique_ptr<SpeakerMix> mix_;
  std::vector<int16_t> audio_;
  pc::Frame frame_;
  uint64_t frames_written_ = 0;
  uint64_t next_frame_ = 0;  // frames before it are written already
  std::string frame_error_;
};

// Runs `program` on a fresh virtual PC under the headless host; prints the final
// text screen to stdout. Returns the exit status: the program's exit code, or
// kHostFailureStatus when an output could not be written.
int run_headless(const Options& options, std::vector<ScriptKey> keys, void (*program)());

}  // namespace host
