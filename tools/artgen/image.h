// Image types: a true-colour working image, a one-channel mask, and the
// finished 256-colour picture with its 6-bit palette.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace artgen {

constexpr int kScreenWidth = 320;
constexpr int kScreenHeight = 200;
constexpr int kScreenPixels = kScreenWidth * kScreenHeight;
// A 320x200 picture fills a 4:3 monitor, so its pixels are 1.2 times taller than wide.
constexpr double kPixelAspect = 1.2;

struct Rgb {
  double r = 0, g = 0, b = 0;
};
inline Rgb operator+(Rgb a, Rgb b) {
  return {a.r + b.r, a.g + b.g, a.b + b.b};
}
inline Rgb operator-(Rgb a, Rgb b) {
  return {a.r - b.r, a.g - b.g, a.b - b.b};
}
inline Rgb operator*(Rgb a, double s) {
  return {a.r * s, a.g * s, a.b * s};
}
inline Rgb operator*(Rgb a, Rgb b) {
  return {a.r * b.r, a.g * b.g, a.b * b.b};
}
inline Rgb mix(Rgb a, Rgb b, double t) {
  return a + (b - a) * t;
}
// Colour from 8-bit-style hex components, for readable palettes in code.
inline Rgb hex(uint32_t rgb) {
  return {static_cast<double>((rgb >> 16) & 0xFF) / 255.0,
          static_cast<double>((rgb >> 8) & 0xFF) / 255.0, static_cast<double>(rgb & 0xFF) / 255.0};
}
double luminance(Rgb c);

// Piecewise-linear colour gradient over [0, 1].
struct GradientStop {
  double at;
  Rgb colour;
};
Rgb gradient(const std::vector<GradientStop>& stops, double t);

struct RgbImage {
  RgbImage(int w, int h) : width(w), height(h), px(static_cast<size_t>(w) * h) {}
  int width;
  int height;
  std::vector<Rgb> px;
  Rgb& at(int x, int y) { return px[static_cast<size_t>(y) * width + x]; }
  const Rgb& at(int x, int y) const { return px[static_cast<size_t>(y) * width + x]; }
};

// Averages factor x factor blocks (supersampled rendering down to screen size).
RgbImage downsample(const RgbImage& src, int factor);

struct Mask {
  Mask(int w, int h) : width(w), height(h), v(static_cast<size_t>(w) * h, 0.0) {}
  int width;
  int height;
  std::vector<double> v;
  double& at(int x, int y) { return v[static_cast<size_t>(y) * width + x]; }
  double at(int x, int y) const { return v[static_cast<size_t>(y) * width + x]; }
  // Value with clamped coordinates (edges repeat).
  double get(int x, int y) const;
};

struct Colour6 {
  uint8_t r = 0, g = 0, b = 0;
};
Colour6 to_colour6(Rgb c);
Rgb from_colour6(Colour6 c);

// A finished picture: 64000 colour indices and 256 palette entries of 6-bit RGB.
struct Picture {
  std::vector<uint8_t> pixels = std::vector<uint8_t>(kScreenPixels, 0);
  std::array<uint8_t, 768> palette{};
  void set_entry(int index, Colour6 c);
  Colour6 entry(int index) const;
  uint8_t& at(int x, int y) { return pixels[static_cast<size_t>(y) * kScreenWidth + x]; }
};

}  // namespace artgen
