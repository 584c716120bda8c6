#include "det_math.h"

#include <cmath>

namespace orvo::recognizer {
namespace {

// pi/2 in three parts: the first two have 33 significant bits, so k * part is exact for the
// multiples k the engine meets, and the reduction error stays near one unit in the last place.
constexpr double kPiOver2Part1 = 1.57079632673412561417e+00;
constexpr double kPiOver2Part2 = 6.07710050630396597660e-11;
constexpr double kPiOver2Part3 = 2.02226624879595063154e-21;
constexpr double kPiOver2 = 1.57079632679489655800e+00;
constexpr double kLn2Hi = 6.93147180369123816490e-01;
constexpr double kLn2Lo = 1.90821492927058770002e-10;
constexpr double kPi = 3.14159265358979311600e+00;

// Taylor series of sin (first = r, firstPower = 1) or cos (first = 1, firstPower = 0) on
// [-pi/4, pi/4]: term k+1 = -term k * r^2 / ((n + 1)(n + 2)) with n the power of term k, summed
// from the smallest term.
double TrigSeries(double r, double first, int firstPower) {
  const double r2 = r * r;
  double terms[11];
  double term = first;
  for (int k = 0; k < 11; ++k) {
    terms[k] = term;
    const double n = 2.0 * k + firstPower;
    term = -term * r2 / ((n + 1.0) * (n + 2.0));
  }
  double sum = 0.0;
  for (int k = 10; k >= 0; --k) sum += terms[k];
  return sum;
}

double SinPoly(double r) { return TrigSeries(r, r, 1); }
double CosPoly(double r) { return TrigSeries(r, 1.0, 0); }

// Reduces x to r in [-pi/4, pi/4] with x = r + quadrant * pi/2.
double Reduce(double x, long long* quadrant) {
  const double k = std::nearbyint(x / kPiOver2);
  *quadrant = static_cast<long long>(k);
  return ((x - k * kPiOver2Part1) - k * kPiOver2Part2) - k * kPiOver2Part3;
}

// atan on [0, 1]: two half-angle steps bring the argument below 0.2, then the series.
double AtanUnit(double x) {
  for (int i = 0; i < 2; ++i) x = x / (1.0 + std::sqrt(1.0 + x * x));
  const double x2 = x * x;
  double terms[14];
  double power = x;
  for (int k = 0; k < 14; ++k) {
    terms[k] = power / (2.0 * k + 1.0) * ((k % 2) ? -1.0 : 1.0);
    power *= x2;
  }
  double sum = 0.0;
  for (int k = 13; k >= 0; --k) sum += terms[k];
  return 4.0 * sum;
}

}  // namespace

double DetSin(double x) {
  if (!std::isfinite(x)) return std::nan("");
  long long q;
  const double r = Reduce(x, &q);
  switch (q & 3) {
    case 0: return SinPoly(r);
    case 1: return CosPoly(r);
    case 2: return -SinPoly(r);
    default: return -CosPoly(r);
  }
}

double DetCos(double x) {
  if (!std::isfinite(x)) return std::nan("");
  long long q;
  const double r = Reduce(x, &q);
  switch (q & 3) {
    case 0: return CosPoly(r);
    case 1: return -SinPoly(r);
    case 2: return -CosPoly(r);
    default: return SinPoly(r);
  }
}

double DetExp(double x) {
  if (std::isnan(x)) return x;
  if (x > 709.0) return HUGE_VAL;
  if (x < -745.0) return 0.0;
  const double k = std::nearbyint(x / (kLn2Hi + kLn2Lo));
  const double r = (x - k * kLn2Hi) - k * kLn2Lo;  // |r| <= ln2 / 2
  double terms[16];
  double term = 1.0;
  for (int n = 0; n < 16; ++n) {
    terms[n] = term;
    term = term * r / (n + 1.0);
  }
  double sum = 0.0;
  for (int n = 15; n >= 0; --n) sum += terms[n];
  return std::ldexp(sum, static_cast<int>(k));
}

double DetAtan2(double y, double x) {
  if (std::isnan(x) || std::isnan(y)) return std::nan("");
  if (x == 0.0 && y == 0.0) return std::signbit(x) ? (std::signbit(y) ? -kPi : kPi) : y;
  const double ax = std::fabs(x);
  const double ay = std::fabs(y);
  double a = (ay <= ax) ? AtanUnit(ay / ax) : kPiOver2 - AtanUnit(ax / ay);
  if (std::signbit(x)) a = kPi - a;
  return std::signbit(y) ? -a : a;
}

double DetLog2(double x) {
  if (std::isnan(x) || x < 0.0) return std::nan("");
  if (x == 0.0) return -HUGE_VAL;
  if (std::isinf(x)) return x;
  int e;
  double m = std::frexp(x, &e);  // x = m * 2^e, m in [0.5, 1)
  if (m < 0.70710678118654752440) {
    m *= 2.0;
    --e;
  }
  // ln m = 2 atanh(z), z = (m - 1) / (m + 1), |z| < 0.172
  const double z = (m - 1.0) / (m + 1.0);
  const double z2 = z * z;
  double terms[14];
  double power = z;
  for (int k = 0; k < 14; ++k) {
    terms[k] = power / (2.0 * k + 1.0);
    power *= z2;
  }
  double sum = 0.0;
  for (int k = 13; k >= 0; --k) sum += terms[k];
  return e + 2.0 * sum / (kLn2Hi + kLn2Lo);
}

}  // namespace orvo::recognizer
