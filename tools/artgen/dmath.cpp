// sin, cos, atan2, exp and the rest, from the basic operations only.
#include "dmath.h"

#include <cmath>

namespace artgen {

namespace {

// Taylor series of sin on [-pi/2, pi/2]; the error is far below one 8-bit step.
double sin_core(double x) {
  // Ten terms reach x^21/21!, with signs alternating through the term recurrence.
  const double x2 = x * x;
  double term = x;
  double sum = x;
  for (int n = 1; n <= 10; ++n) {
    term = -term * x2 / static_cast<double>((2 * n) * (2 * n + 1));
    sum += term;
  }
  return sum;
}

// atan for 0 <= t <= 1, after two argument halvings, by its series.
double atan_core(double t) {
  // Each pass maps tan(a) to tan(a/2). Two passes bring t <= 1 down to at most tan(pi/16) ≈ 0.2,
  // and the final * 4 restores the angle.
  for (int i = 0; i < 2; ++i) t = t / (1.0 + std::sqrt(1.0 + t * t));
  const double t2 = t * t;
  double term = t;
  double sum = t;
  for (int n = 1; n <= 14; ++n) {
    term = -term * t2;
    sum += term / static_cast<double>(2 * n + 1);
  }
  return 4.0 * sum;
}

}  // namespace

double dsin(double x) {
  // After wrapping, the angle is folded into [-pi/2, pi/2] using sin(pi - x) = sin x, since the
  // core series needs that range.
  x -= kTwoPi * std::floor(x / kTwoPi + 0.5);  // now in [-pi, pi]
  if (x > kPi / 2) x = kPi - x;
  if (x < -kPi / 2) x = -kPi - x;
  return sin_core(x);
}

double dcos(double x) {
  return dsin(x + kPi / 2);
}

double datan2(double y, double x) {
  if (x == 0.0 && y == 0.0) return 0.0;
  const double ax = std::fabs(x);
  const double ay = std::fabs(y);
  // atan(a) = pi/2 - atan(1/a) keeps the core argument at or below 1. The quadrant is then set
  // from the signs of x and y.
  double a = ay <= ax ? atan_core(ay / ax) : kPi / 2 - atan_core(ax / ay);
  if (x < 0) a = kPi - a;
  return y < 0 ? -a : a;
}

double dexp(double x) {
  // Below -700 the result is taken as 0, which also keeps k within ldexp's exponent range.
  if (x < -700) return 0.0;
  // x is split as k*ln2 + r with |r| <= ln2/2; the series gives e^r and ldexp scales it by 2^k.
  // For example, x = 1 gives k = 1 and r ≈ 0.307.
  const double k = std::floor(x / 0.69314718055994530942 + 0.5);
  const double r = x - k * 0.69314718055994530942;
  double term = 1.0;
  double sum = 1.0;
  for (int n = 1; n <= 18; ++n) {
    term = term * r / static_cast<double>(n);
    sum += term;
  }
  return std::ldexp(sum, static_cast<int>(k));
}

double dlog(double x) {
  int e = 0;
  const double m = std::frexp(x, &e);  // x = m * 2^e, m in [0.5, 1)
  // ln m = 2 atanh(s) with s = (m-1)/(m+1). For m in [0.5, 1), s lies in [-1/3, 0), so the series
  // converges fast.
  const double s = (m - 1.0) / (m + 1.0);
  const double s2 = s * s;
  double term = s;
  double sum = s;
  for (int n = 1; n <= 20; ++n) {
    term *= s2;
    sum += term / static_cast<double>(2 * n + 1);
  }
  return 2.0 * sum + static_cast<double>(e) * 0.69314718055994530942;
}

double dpow(double base, double exponent) {
  // A base of zero or below returns 0 instead of going through dlog.
  if (base <= 0.0) return 0.0;
  return dexp(exponent * dlog(base));
}

double clamp01(double v) {
  return v < 0 ? 0 : (v > 1 ? 1 : v);
}
double clampd(double v, double lo, double hi) {
  return v < lo ? lo : (v > hi ? hi : v);
}
double mixd(double a, double b, double t) {
  return a + (b - a) * t;
}

double smoothstep(double edge0, double edge1, double x) {
  const double t = clamp01((x - edge0) / (edge1 - edge0));
  return t * t * (3.0 - 2.0 * t);
}

double fract(double x) {
  return x - std::floor(x);
}

int round_to_int(double v) {
  // Halves round away from zero, so -2.5 gives -3 and 2.5 gives 3.
  return static_cast<int>(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5));
}

double ipow(double base, int exponent) {
  double r = 1.0;
  // A zero or negative exponent leaves the result at 1.
  for (int i = 0; i < exponent; ++i) r *= base;
  return r;
}

}  // namespace artgen
