// Median cut, k-means and serpentine error diffusion into a picture's palette range.
#include "quantize.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>

#include "dmath.h"

namespace artgen {

namespace {

// Colours in units of 1/16 of a 6-bit DAC step: 0..1008 per component.
constexpr int kFine = 16;
// Weights for the red, green and blue squared differences, used by the distance, the box error and
// the brightness sort alike.
constexpr int kWeights[3] = {3, 4, 2};

// A colour in sixteenths of a 6-bit step, so averages and diffusion errors keep fractions.
struct Fine {
  int c[3];
};

Fine to_fine(Rgb rgb) {
  auto q = [](double v) { return round_to_int(clamp01(v) * 63.0 * kFine); };
  return {{q(rgb.r), q(rgb.g), q(rgb.b)}};
}

// Sums are in fine units over all pixels of the bin, and weight counts those pixels; every bin
// holds at least one pixel, so weight is never zero.
struct Bin {
  int64_t sum[3];
  int64_t weight;
  int key[3];  // 6-bit colour of the bin
};

// Weighted squared distance between two colours, which must be in the same units.
int64_t distance(const int* a, const int* b) {
  int64_t d = 0;
  for (int k = 0; k < 3; ++k) {
    const int64_t e = a[k] - b[k];
    d += kWeights[k] * e * e;
  }
  return d;
}

// A set of bin indices for median cut, with its total weighted spread and the axis of largest
// weighted spread.
struct Box {
  std::vector<int> bins;
  int64_t error = 0;  // weighted squared spread
  int axis = 0;
};

// Computes the box's weighted spread from the 6-bit keys of its bins, each bin counted by its
// pixel count.
void measure(const std::vector<Bin>& all, Box& box) {
  int64_t w = 0;
  int64_t s[3] = {0, 0, 0};
  int64_t s2[3] = {0, 0, 0};
  for (int i : box.bins) {
    const Bin& b = all[static_cast<size_t>(i)];
    w += b.weight;
    for (int k = 0; k < 3; ++k) {
      s[k] += b.weight * b.key[k];
      s2[k] += b.weight * b.key[k] * b.key[k];
    }
  }
  box.error = 0;
  int64_t best = -1;
  for (int k = 0; k < 3; ++k) {
    // w * variance, in integers: s2 - s*s/w, scaled by w to stay exact.
    const int64_t spread = w > 0 ? (s2[k] * w - s[k] * s[k]) / w : 0;
    box.error += kWeights[k] * spread;
    // The split axis is the channel with the largest weighted spread; ties keep the lower channel.
    if (kWeights[k] * spread > best) {
      best = kWeights[k] * spread;
      box.axis = k;
    }
  }
  // A box of one bin cannot be split, so its error is forced to zero and it is never picked.
  if (box.bins.size() < 2) box.error = 0;
}

// Groups pixels by their rounded 6-bit colour while keeping the fine-unit sums, so that later
// means are finer than the bins.
std::vector<Bin> histogram(const RgbImage& image) {
  std::unordered_map<int, size_t> index;
  std::vector<Bin> bins;
  for (const Rgb& p : image.px) {
    const Fine f = to_fine(p);
    int key[3];
    // Rounds to the nearest 6-bit level; for example, 1000 gives (1000+8)/16 = 63.
    for (int k = 0; k < 3; ++k) key[k] = (f.c[k] + kFine / 2) / kFine;
    // Packs three 6-bit keys into one 18-bit map key.
    const int code = (key[0] << 12) | (key[1] << 6) | key[2];
    auto [it, fresh] = index.try_emplace(code, bins.size());
    if (fresh) bins.push_back(Bin{{0, 0, 0}, 0, {key[0], key[1], key[2]}});
    Bin& b = bins[it->second];
    b.weight += 1;
    for (int k = 0; k < 3; ++k) b.sum[k] += f.c[k];
  }
  // Bins in a fixed order, independent of hashing details.
  std::sort(bins.begin(), bins.end(), [](const Bin& a, const Bin& b) {
    return std::lexicographical_compare(a.key, a.key + 3, b.key, b.key + 3);
  });
  return bins;
}

// Starts with one box holding all bins and keeps splitting the box with the largest error until
// there are count boxes or no box can be split; at least one colour is always returned.
std::vector<Fine> median_cut(const std::vector<Bin>& bins, int count) {
  std::vector<Box> boxes(1);
  for (size_t i = 0; i < bins.size(); ++i) boxes[0].bins.push_back(static_cast<int>(i));
  measure(bins, boxes[0]);
  while (static_cast<int>(boxes.size()) < count) {
    size_t pick = 0;
    for (size_t i = 1; i < boxes.size(); ++i)
      if (boxes[i].error > boxes[pick].error) pick = i;
    // A best error of zero or less means every remaining box is a single bin or has no spread.
    if (boxes[pick].error <= 0) break;
    Box& box = boxes[pick];
    const int axis = box.axis;
    std::stable_sort(box.bins.begin(), box.bins.end(), [&](int a, int b) {
      return bins[static_cast<size_t>(a)].key[axis] < bins[static_cast<size_t>(b)].key[axis];
    });
    int64_t total = 0;
    for (int i : box.bins) total += bins[static_cast<size_t>(i)].weight;
    int64_t run = 0;
    // Cuts at the first prefix holding half the pixel weight, but never after the last bin, so
    // both halves are non-empty; for example, weights 5, 1, 1 (total 7) cut after the first bin.
    size_t cut = 1;
    for (size_t i = 0; i + 1 < box.bins.size(); ++i) {
      run += bins[static_cast<size_t>(box.bins[i])].weight;
      cut = i + 1;
      if (run * 2 >= total) break;
    }
    Box other;
    other.bins.assign(box.bins.begin() + static_cast<std::ptrdiff_t>(cut), box.bins.end());
    box.bins.resize(cut);
    measure(bins, box);
    measure(bins, other);
    boxes.push_back(std::move(other));
  }
  std::vector<Fine> colours;
  for (const Box& box : boxes) {
    int64_t w = 0;
    int64_t s[3] = {0, 0, 0};
    for (int i : box.bins) {
      w += bins[static_cast<size_t>(i)].weight;
      for (int k = 0; k < 3; ++k) s[k] += bins[static_cast<size_t>(i)].sum[k];
    }
    Fine f{};
    // Each colour is the pixel-weighted mean of its bins in fine units.
    for (int k = 0; k < 3; ++k) f.c[k] = static_cast<int>(s[k] / std::max<int64_t>(w, 1));
    colours.push_back(f);
  }
  return colours;
}

// Runs k-means rounds over the bin means: each bin goes whole to its nearest colour, then each
// colour moves to the weighted mean of its bins; a colour with no bins keeps its place.
void refine(const std::vector<Bin>& bins, std::vector<Fine>& colours, int rounds) {
  for (int round = 0; round < rounds; ++round) {
    std::vector<int64_t> sum(colours.size() * 3, 0);
    std::vector<int64_t> weight(colours.size(), 0);
    for (const Bin& b : bins) {
      int mean[3];
      for (int k = 0; k < 3; ++k) mean[k] = static_cast<int>(b.sum[k] / b.weight);
      size_t best = 0;
      int64_t best_d = INT64_MAX;
      for (size_t c = 0; c < colours.size(); ++c) {
        const int64_t d = distance(mean, colours[c].c);
        if (d < best_d) {
          best_d = d;
          best = c;
        }
      }
      weight[best] += b.weight;
      for (int k = 0; k < 3; ++k) sum[best * 3 + static_cast<size_t>(k)] += b.sum[k];
    }
    for (size_t c = 0; c < colours.size(); ++c) {
      if (weight[c] == 0) continue;
      for (int k = 0; k < 3; ++k)
        colours[c].c[k] = static_cast<int>(sum[c * 3 + static_cast<size_t>(k)] / weight[c]);
    }
  }
}

}  // namespace

// Palette entries are scaled into fine units, and matching uses the same weighted distance as
// quantisation.
void dither_to_palette(const RgbImage& image, int first, int count, double dither, Picture& out) {
  std::vector<Fine> pal(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    const Colour6 c = out.entry(first + i);
    pal[static_cast<size_t>(i)] = {{c.r * kFine, c.g * kFine, c.b * kFine}};
  }
  const int w = image.width;
  // Dither 0.85 gives strength 218 of 256.
  const int strength = round_to_int(dither * 256.0);
  // Each error row has one guard cell per side, so column x is stored at x + 1; errors are kept
  // multiplied by 16.
  std::vector<int> err_now(static_cast<size_t>(w + 2) * 3, 0);
  std::vector<int> err_next(static_cast<size_t>(w + 2) * 3, 0);
  for (int y = 0; y < image.height; ++y) {
    // Odd rows run right to left, and dir mirrors the diffusion pattern to match.
    const bool reverse = (y & 1) != 0;
    std::fill(err_next.begin(), err_next.end(), 0);
    for (int n = 0; n < w; ++n) {
      const int x = reverse ? w - 1 - n : n;
      const int dir = reverse ? -1 : 1;
      const Fine f = to_fine(image.at(x, y));
      int want[3];
      for (int k = 0; k < 3; ++k) {
        const int e = err_now[static_cast<size_t>(x + 1) * 3 + static_cast<size_t>(k)];
        // Divides out the sixteenths of the diffusion weights, then clamps to -64..1072 so that
        // piled-up error cannot push a target far outside the colour cube.
        want[k] = std::clamp(f.c[k] + e / 16, -4 * kFine, 67 * kFine);
      }
      size_t best = 0;
      int64_t best_d = INT64_MAX;
      for (size_t c = 0; c < pal.size(); ++c) {
        const int64_t d = distance(want, pal[c].c);
        if (d < best_d) {
          best_d = d;
          best = c;
        }
      }
      out.at(x, y) = static_cast<uint8_t>(first + static_cast<int>(best));
      for (int k = 0; k < 3; ++k) {
        // Error in 1/16 units, scaled by the dither strength (256 = all of it).
        const int e = (want[k] - pal[best].c[k]) * strength / 256;
        auto add = [&](std::vector<int>& row, int xx, int amount) {
          if (xx < 0 || xx >= w) return;
          row[static_cast<size_t>(xx + 1) * 3 + static_cast<size_t>(k)] += amount;
        };
        // Diffusion weights of 7, 3, 5 and 1 sixteenths; shares that would fall outside the image
        // are dropped.
        add(err_now, x + dir, e * 7);
        add(err_next, x - dir, e * 3);
        add(err_next, x, e * 5);
        add(err_next, x + dir, e * 1);
      }
    }
    // The next row's errors become the current ones; the old row is cleared at the top of the next
    // pass.
    std::swap(err_now, err_next);
  }
}

// The six k-means rounds and the weighted-brightness sort leave the entries ordered from dark to
// bright from options.first.
void quantize(const RgbImage& image, const QuantizeOptions& options, Picture& out) {
  const std::vector<Bin> bins = histogram(image);
  std::vector<Fine> colours = median_cut(bins, options.count);
  refine(bins, colours, 6);
  std::stable_sort(colours.begin(), colours.end(), [](const Fine& a, const Fine& b) {
    return kWeights[0] * a.c[0] + kWeights[1] * a.c[1] + kWeights[2] * a.c[2] <
           kWeights[0] * b.c[0] + kWeights[1] * b.c[1] + kWeights[2] * b.c[2];
  });
  for (int i = 0; i < options.count; ++i) {
    Colour6 c{};
    if (i < static_cast<int>(colours.size())) {
      const Fine& f = colours[static_cast<size_t>(i)];
      c = {static_cast<uint8_t>((f.c[0] + kFine / 2) / kFine),
           static_cast<uint8_t>((f.c[1] + kFine / 2) / kFine),
           static_cast<uint8_t>((f.c[2] + kFine / 2) / kFine)};
    } else if (!colours.empty()) {
      // Entries beyond the colours found repeat the last real entry, which an earlier pass of this
      // loop has already written.
      c = out.entry(options.first + static_cast<int>(colours.size()) - 1);
    }
    out.set_entry(options.first + i, c);
  }
  // Dithering uses only the distinct colours found, so the repeated tail entries are never chosen.
  const int used = std::max(1, std::min(options.count, static_cast<int>(colours.size())));
  dither_to_palette(image, options.first, used, options.dither, out);
}

}  // namespace artgen
