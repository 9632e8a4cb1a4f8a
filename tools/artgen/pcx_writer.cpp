// Run-length encoding a picture and its palette as PCX.
#include "pcx_writer.h"

namespace artgen {

namespace {

// Stores v little-endian in out[at] and out[at + 1]; the caller must keep both inside the 128-byte
// header, which is allocated before any call.
void put16(std::vector<uint8_t>& out, size_t at, int v) {
  out[at] = static_cast<uint8_t>(v & 0xFF);
  out[at + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}

constexpr int kMaxRun = 63;
constexpr uint8_t kRunFlag = 0xC0;
constexpr uint8_t kPaletteMarker = 0x0C;

}  // namespace

std::vector<uint8_t> encode_pcx(const std::vector<uint8_t>& pixels, int width, int height,
                                const std::array<uint8_t, 768>& palette) {
  // The header starts zero-filled, so every field not set below, including the 16-colour area and
  // the reserved bytes, stays zero.
  std::vector<uint8_t> out(128, 0);
  out[0] = 0x0A;  // manufacturer
  out[1] = 5;     // version
  out[2] = 1;     // run-length encoding
  out[3] = 8;     // bits per pixel per plane
  put16(out, 4, 0);
  put16(out, 6, 0);
  put16(out, 8, width - 1);
  put16(out, 10, height - 1);
  put16(out, 12, 72);  // resolution
  put16(out, 14, 72);
  out[65] = 1;  // planes
  // Each encoded line holds an even number of bytes; width 5 gives 6, and the padding byte stays 0
  // from the line's initialisation.
  const int line_bytes = width + (width & 1);
  put16(out, 66, line_bytes);
  put16(out, 68, 1);  // colour palette
  put16(out, 70, width);
  put16(out, 72, height);

  for (int y = 0; y < height; ++y) {
    std::vector<uint8_t> line(static_cast<size_t>(line_bytes), 0);
    for (int x = 0; x < width; ++x)
      line[static_cast<size_t>(x)] = pixels[static_cast<size_t>(y) * width + x];
    // Runs never cross a scan line.
    size_t x = 0;
    while (x < line.size()) {
      const uint8_t value = line[x];
      size_t run = 1;
      while (x + run < line.size() && line[x + run] == value && run < kMaxRun) ++run;
      // A lone byte of 0xC0 or above would be read back as a count, so even a single such pixel is
      // written as the pair 0xC1, value.
      if (run > 1 || value >= kRunFlag) {
        out.push_back(static_cast<uint8_t>(kRunFlag | run));
        out.push_back(value);
      } else {
        out.push_back(value);
      }
      x += run;
    }
  }
  // The 256-colour palette follows the image data, after a marker byte.
  out.push_back(kPaletteMarker);
  out.insert(out.end(), palette.begin(), palette.end());
  return out;
}

}  // namespace artgen
