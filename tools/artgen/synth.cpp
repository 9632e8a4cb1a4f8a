// Instruments. Playback rates follow the Amiga clock: a sample played at
// note C-2 (period 428) runs at 8287 bytes per second, at C-3 at 16574.
//
//   kick, tom, sweep     made for C-2
//   snare, hats, crash   made for C-3
//   bass                 C-2 sounds C3 (130.8 Hz)
//   padmin, padmaj       C-2 sounds a C4 minor / major chord
//   lead, chip           C-2 sounds C4 (261.6 Hz)
//   bell                 C-2 sounds C5 (523.3 Hz)
#include "synth.h"

#include <cmath>
#include <functional>
#include <map>
#include <stdexcept>

#include "dmath.h"
#include "rng.h"

namespace artgen {

namespace {

constexpr double kRateC2 = 3546895.0 / 428.0;
constexpr double kRateC3 = 3546895.0 / 214.0;
constexpr double kC4 = 261.6255653;

using Wave = std::vector<double>;

// One-shot samples end in a short fade, so they stop without a click.
Wave faded(Wave w, double fraction = 0.15) {
  const size_t n = w.size();
  const size_t tail = static_cast<size_t>(static_cast<double>(n) * fraction);
  for (size_t i = 0; i < tail; ++i)
    w[n - 1 - i] *= static_cast<double>(i) / static_cast<double>(tail);
  return w;
}

// Scales to a peak of `peak` (out of 127) and converts to signed bytes.
std::vector<int8_t> to_bytes(const Wave& w, double peak = 120.0) {
  double top = 1e-9;
  for (double v : w) top = std::fmax(top, std::fabs(v));
  std::vector<int8_t> out;
  out.reserve(w.size() + 1);
  for (double v : w) out.push_back(static_cast<int8_t>(round_to_int(v / top * peak)));
  if (out.size() % 2 != 0) out.push_back(0);
  return out;
}

// A state-variable band-pass, for the drums' noise.
struct BandPass {
  double low = 0, band = 0;
  double step(double in, double f, double q) {
    low += f * band;
    const double high = in - low - q * band;
    band += f * high;
    return band;
  }
};

// Sums harmonics h = 1..n of a fundamental that makes `cycles` whole cycles in
// `length` samples, so a loop over those samples joins seamlessly.
// amp(h) gives each harmonic's amplitude.
Wave additive(
    int length, double cycles, int harmonics, const std::function<double(int)>& amp,
    const std::function<double(int)>& phase = [](int) { return 0.0; }) {
  Wave w(static_cast<size_t>(length), 0.0);
  for (int h = 1; h <= harmonics; ++h) {
    const double a = amp(h);
    if (a == 0.0) continue;
    const double step = kTwoPi * cycles * h / length;
    const double ph = phase(h);
    for (int i = 0; i < length; ++i) w[static_cast<size_t>(i)] += a * dsin(step * i + ph);
  }
  return w;
}

// The whole number of cycles whose loop length best matches a pitch.
void best_loop(double freq, double rate, int max_length, int* cycles, int* length) {
  const double per_cycle = rate / freq;
  double best_err = 1e9;
  for (int n = 1; n * per_cycle <= max_length; ++n) {
    const int len = round_to_int(n * per_cycle);
    if (len % 2 != 0) continue;
    const double err = std::fabs(len / static_cast<double>(n) - per_cycle) / per_cycle;
    if (err < best_err - 1e-12) {
      best_err = err;
      *cycles = n;
      *length = len;
    }
    if (err < 0.0003) break;
  }
}

Sample kick() {
  const int n = round_to_int(kRateC2 * 0.34);
  Wave w(static_cast<size_t>(n));
  Rng rng(101);
  double phase = 0;
  for (int i = 0; i < n; ++i) {
    const double t = i / kRateC2;
    const double f = 44.0 + 120.0 * dexp(-t * 28.0);
    phase += kTwoPi * f / kRateC2;
    double v = dsin(phase) * dexp(-t * 6.5);
    v += rng.signed_unit() * 0.5 * dexp(-t * 250.0);                         // the beater's click
    w[static_cast<size_t>(i)] = v * 1.6 / (1.0 + std::fabs(v * 1.6)) * 1.4;  // soft clip
  }
  return {"kick", to_bytes(faded(w), 124), 0, 0, 64};
}

Sample tom() {
  const int n = round_to_int(kRateC2 * 0.4);
  Wave w(static_cast<size_t>(n));
  double phase = 0;
  for (int i = 0; i < n; ++i) {
    const double t = i / kRateC2;
    phase += kTwoPi * (120.0 + 60.0 * dexp(-t * 14.0)) / kRateC2;
    w[static_cast<size_t>(i)] = (dsin(phase) + 0.25 * dsin(phase * 2.01)) * dexp(-t * 7.0);
  }
  return {"tom", to_bytes(faded(w)), 0, 0, 56};
}

Sample snare() {
  const int n = round_to_int(kRateC3 * 0.26);
  Wave w(static_cast<size_t>(n));
  Rng rng(202);
  BandPass bp;
  double phase = 0;
  for (int i = 0; i < n; ++i) {
    const double t = i / kRateC3;
    phase += kTwoPi * (175.0 + 60.0 * dexp(-t * 40.0)) / kRateC3;
    const double body = (dsin(phase) + 0.5 * dsin(phase * 1.78)) * dexp(-t * 22.0);
    const double noise = bp.step(rng.signed_unit(), 0.75, 0.55) * dexp(-t * 13.0);
    w[static_cast<size_t>(i)] = body * 0.8 + noise * 1.4;
  }
  return {"snare", to_bytes(faded(w), 124), 0, 0, 60};
}

Sample hat(double seconds, double decay, uint64_t seed, const char* name, int volume) {
  const int n = round_to_int(kRateC3 * seconds);
  Wave w(static_cast<size_t>(n));
  Rng rng(seed);
  double prev = 0;
  BandPass bp;
  for (int i = 0; i < n; ++i) {
    const double t = i / kRateC3;
    const double white = rng.signed_unit();
    const double high = white - prev;  // first difference: a gentle high-pass
    prev = white;
    const double metal = bp.step(high, 1.2, 0.35);
    w[static_cast<size_t>(i)] =
        (high * 0.6 + metal * 0.5) * dexp(-t * decay) * (1.0 - dexp(-t * 3000.0));
  }
  return {name, to_bytes(faded(w)), 0, 0, volume};
}

Sample crash() {
  const int n = round_to_int(kRateC3 * 1.1);
  Wave w(static_cast<size_t>(n));
  Rng rng(404);
  BandPass a, b;
  double prev = 0;
  for (int i = 0; i < n; ++i) {
    const double t = i / kRateC3;
    const double white = rng.signed_unit();
    const double high = white - prev * 0.6;
    prev = white;
    const double ring = a.step(high, 0.9, 0.25) + b.step(high, 1.35, 0.3);
    w[static_cast<size_t>(i)] =
        (high * 0.5 + ring * 0.35) * dexp(-t * 3.2) * (0.7 + 0.3 * dexp(-t * 20.0));
  }
  return {"crash", to_bytes(faded(w)), 0, 0, 48};
}

// A rounded sawtooth bass: a bright attack whose filter closes, then a loop.
// Bright and dark waves share their cycles, so the blend joins the loop smoothly.
Sample bass() {
  const double f = kC4 / 2.0;
  int cycles = 1;
  int loop = 64;
  best_loop(f, kRateC2, 1400, &cycles, &loop);
  const int harmonics = static_cast<int>(4000.0 / f);
  const int attack = loop * 2;
  const int length = attack + loop;
  const double total_cycles = cycles * static_cast<double>(length) / loop;
  auto saw = [&](double cutoff) {
    return [=](int h) {
      const double x = h * f / cutoff;
      return (1.0 / h) / (1.0 + x * x * x) * (h % 2 == 1 ? 1.0 : 0.7);
    };
  };
  const Wave bright = additive(length, total_cycles, harmonics, saw(2200.0));
  const Wave dark = additive(length, total_cycles, harmonics, saw(420.0));
  Wave w(static_cast<size_t>(length));
  for (int i = 0; i < length; ++i) {
    const double closed =
        i >= attack ? 1.0 : 1.0 - dexp(-4.0 * i / attack) * (1.0 - static_cast<double>(i) / attack);
    w[static_cast<size_t>(i)] =
        mixd(bright[static_cast<size_t>(i)], dark[static_cast<size_t>(i)], closed);
  }
  return {"bass", to_bytes(w), attack, loop, 64};
}

// A string pad: each chord tone three slightly detuned sawtooth voices, all
// with whole numbers of cycles in a one-second loop.
Sample pad(bool major) {
  const int loop = round_to_int(kRateC2);
  const int length = loop + (loop % 2);
  const double ratios[4] = {1.0, major ? 1.259921 : 1.189207, 1.498307, 2.0};
  const double weights[4] = {1.0, 0.8, 0.75, 0.45};
  const double seconds = length / kRateC2;
  Wave w(static_cast<size_t>(length), 0.0);
  for (int note = 0; note < 4; ++note)
    for (int detune = -1; detune <= 1; ++detune) {
      // Whole cycles per loop: the voices beat against each other about once a second.
      const double freq = kC4 * ratios[note];
      const double cycles = std::floor(freq * seconds + 0.5) + detune;
      const int harmonics = static_cast<int>(3000.0 / freq);
      const Wave v = additive(
          length, cycles, harmonics,
          [&](int h) {
            const double x = h * freq / 1400.0;
            return weights[note] / h / (1.0 + x * x);
          },
          [&](int h) { return (note * 3 + detune + 1) * 0.9 + h * 0.37; });
      for (int i = 0; i < length; ++i) w[static_cast<size_t>(i)] += v[static_cast<size_t>(i)];
    }
  // A soft attack in front of the loop: the loop's own start, faded in.
  const int attack = round_to_int(kRateC2 * 0.18) & ~1;
  Wave out(static_cast<size_t>(attack + length));
  for (int i = 0; i < attack; ++i) {
    const double env = static_cast<double>(i) / attack;
    out[static_cast<size_t>(i)] =
        w[static_cast<size_t>((i - attack + length) % length)] * env * env;
  }
  for (int i = 0; i < length; ++i) out[static_cast<size_t>(attack + i)] = w[static_cast<size_t>(i)];
  return {major ? "pad major" : "pad minor", to_bytes(out, 118), attack, length, 50};
}

// Lead: a hollow pulse-and-saw blend, band-limited so its top notes stay clean.
Sample lead() {
  int cycles = 1;
  int loop = 32;
  best_loop(kC4, kRateC2, 1300, &cycles, &loop);
  const int harmonics = static_cast<int>(2600.0 / kC4);
  const Wave w = additive(loop, cycles, harmonics, [](int h) {
    const double saw = 1.0 / h;
    const double pulse = (h % 3 == 0) ? 0.0 : 1.0 / h;  // a one-third pulse
    return (0.55 * saw + 0.6 * pulse) / (1.0 + 0.02 * h * h);
  });
  return {"lead", to_bytes(w, 110), 0, loop, 48};
}

// Chip: a square wave for the arpeggio chords.
Sample chip() {
  int cycles = 1;
  int loop = 32;
  best_loop(kC4, kRateC2, 1300, &cycles, &loop);
  const int harmonics = static_cast<int>(2400.0 / kC4);
  const Wave w =
      additive(loop, cycles, harmonics, [](int h) { return h % 2 == 1 ? 1.0 / h : 0.12 / h; });
  return {"chip", to_bytes(w, 100), 0, loop, 36};
}

// Bell: a few inharmonic partials, each dying away at its own pace.
Sample bell() {
  const double f = kC4 * 2.0;
  const int n = round_to_int(kRateC2 * 1.5) & ~1;
  struct Partial {
    double ratio, amp, decay;
  };
  const Partial partials[] = {
      {1.0, 1.0, 2.2}, {2.0, 0.45, 3.5}, {2.76, 0.35, 5.0}, {4.07, 0.2, 8.0}, {5.2, 0.12, 11.0}};
  Wave w(static_cast<size_t>(n), 0.0);
  for (const Partial& p : partials)
    for (int i = 0; i < n; ++i) {
      const double t = i / kRateC2;
      w[static_cast<size_t>(i)] +=
          p.amp * dsin(kTwoPi * f * p.ratio * t) * dexp(-t * p.decay) * (1.0 - dexp(-t * 400.0));
    }
  return {"bell", to_bytes(faded(w)), 0, 0, 44};
}

// A rising swish of filtered noise for build-ups.
Sample sweep() {
  const int n = round_to_int(kRateC2 * 1.9) & ~1;
  Wave w(static_cast<size_t>(n));
  Rng rng(505);
  BandPass bp;
  for (int i = 0; i < n; ++i) {
    const double t = i / kRateC2;
    const double f = 0.06 + 0.9 * (t / 1.9) * (t / 1.9);
    w[static_cast<size_t>(i)] = bp.step(rng.signed_unit(), f, 0.25) * (0.15 + t / 1.9);
  }
  return {"sweep", to_bytes(faded(w)), 0, 0, 40};
}

}  // namespace

Sample synthesise(const std::string& instrument) {
  static const std::map<std::string, std::function<Sample()>> kInstruments = {
      {"kick", kick},
      {"tom", tom},
      {"snare", snare},
      {"hat", [] { return hat(0.07, 55.0, 303, "closed hat", 40); }},
      {"openhat", [] { return hat(0.4, 8.0, 313, "open hat", 36); }},
      {"crash", crash},
      {"bass", bass},
      {"padmin", [] { return pad(false); }},
      {"padmaj", [] { return pad(true); }},
      {"lead", lead},
      {"chip", chip},
      {"bell", bell},
      {"sweep", sweep},
  };
  const auto it = kInstruments.find(instrument);
  if (it == kInstruments.end()) throw std::runtime_error("unknown instrument " + instrument);
  return it->second();
}

}  // namespace artgen
