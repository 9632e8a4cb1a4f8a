// What a seek costs in irvplay: the demo's tune lengthened to over three minutes, and
// play started again at its last order (--start, Left and Right) and near its end
// (--seek, [ and ]) through each device, once the song has been measured as the
// player does before it plays.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "host/capture/temp_folder.h"
#include "irvplay/options.h"
#include "irvplay/song.h"

namespace {

const std::string kSong = std::string(IRV_DATA_DIR) + "/irvsong.mod";
constexpr int64_t kLongest_ns = 15LL * 60 * 1'000'000'000;
constexpr int kOrdersAdded = 4;
constexpr int kOrderTableLength = 950;  // the 31-sample layout's song length byte
constexpr int kOrderTable = 952;

// The tune with its first orders played once more at its end: over three minutes.
class LongSong {
 public:
  LongSong() {
    std::string why;
    folder_ = host::TempFolder::make("irvplay_seek_bench", why);
    if (!folder_) return;
    std::ifstream in(kSong, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < kOrderTable + 128) return;
    const int length = static_cast<unsigned char>(bytes[kOrderTableLength]);
    for (int i = 0; i < kOrdersAdded; ++i) bytes[kOrderTable + length + i] = bytes[kOrderTable + i];
    bytes[kOrderTableLength] = static_cast<char>(length + kOrdersAdded);
    path_ = folder_->file("long.mod");
    std::ofstream(path_, std::ios::binary).write(bytes.data(), std::ssize(bytes));
  }
  const std::string& path() const { return path_; }

 private:
  std::unique_ptr<host::TempFolder> folder_;
  std::string path_;
};

const LongSong& long_song() {
  static const LongSong song;
  return song;
}

// A song measured, ready to seek; null (with the state told why) when it cannot be.
std::unique_ptr<irvplay::Song> measured_song(benchmark::State& state, irvplay::Options& options,
                                             std::ostringstream& err, double& length_s) {
  if (long_song().path().empty()) {
    state.SkipWithError("the lengthened song cannot be written");
    return nullptr;
  }
  options.file = long_song().path();
  options.device = &irvplay::kPlayedCards[static_cast<size_t>(state.range(0))];
  auto song = std::make_unique<irvplay::Song>(options, err);
  const irvplay::Measured measured = irvplay::measure_length(*song, kLongest_ns);
  if (measured.status != 0 || !measured.length_ns) {
    state.SkipWithError(("the song cannot be measured: " + err.str()).c_str());
    return nullptr;
  }
  length_s = static_cast<double>(*measured.length_ns) / 1e9;
  return song;
}

void BM_SeekToLastOrder(benchmark::State& state) {
  irvplay::Options options;
  std::ostringstream err;
  double length_s = 0;
  const auto song = measured_song(state, options, err, length_s);
  if (!song) return;
  const int last = song->order_count() - 1;
  for (auto _ : state) {
    if (song->start_at(last, nullptr, false) != 0) {
      state.SkipWithError(err.str().c_str());
      return;
    }
  }
  state.counters["song_s"] = length_s;
  state.SetLabel(options.card().name.data());
}
BENCHMARK(BM_SeekToLastOrder)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_SeekNearTheEnd(benchmark::State& state) {
  irvplay::Options options;
  std::ostringstream err;
  double length_s = 0;
  const auto song = measured_song(state, options, err, length_s);
  if (!song) return;
  const auto at_ns = static_cast<int64_t>((length_s - 5) * 1e9);
  for (auto _ : state) {
    if (song->start_at_time(at_ns, nullptr, false) != 0) {
      state.SkipWithError(err.str().c_str());
      return;
    }
  }
  state.counters["song_s"] = length_s;
  state.SetLabel(options.card().name.data());
}
BENCHMARK(BM_SeekNearTheEnd)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
