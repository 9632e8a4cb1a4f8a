// Deterministic maths for the generator: built only from the IEEE basic
// operations (+ - * / sqrt), so every machine computes the same bits and the
// generated files come out byte for byte the same everywhere.
#pragma once

namespace artgen {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;

double dsin(double x);
double dcos(double x);
double datan2(double y, double x);
double dexp(double x);
double dlog(double x);
double dpow(double base, double exponent);  // base > 0

double clamp01(double v);
double clampd(double v, double lo, double hi);
double mixd(double a, double b, double t);
double smoothstep(double edge0, double edge1, double x);
double fract(double x);
int round_to_int(double v);  // halves away from zero
double ipow(double base, int exponent);

}  // namespace artgen
