// Singular value decomposition by the LINPACK scheme: Householder reduction of A to upper
// bidiagonal form, then implicitly shifted QR sweeps on the bidiagonal matrix with deflation
// and splitting tests, a sign fix-up and a descending sort of the singular values. The
// classic routine works on column-major arrays with 1-based indices; here the matrices are
// row-major and the accessors below keep the 1-based indices of the published algorithm, so
// the code can be read against it. The first min(m, n) left singular vectors and all right
// singular vectors are formed.
#include "vision/svd.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "vision/blas1.h"
#include "vision/error_line.h"
#include "vision/safe_alloc.h"

namespace orvo::vision {
namespace {

constexpr int kMaxSweeps = 30;

std::size_t Product(int a, int b) { return static_cast<std::size_t>(a) * static_cast<std::size_t>(b); }

// The working state of one decomposition; rows n, columns p (the classic names).
class Decomposition {
 public:
  Decomposition(double* x, int n, int p, double* u, double* s, double* e, double* work,
                double* v)
      : m_x(x), m_n(n), m_p(p), m_ncu(std::min(n, p)), m_u(u), m_s(s), m_e(e), m_work(work),
        m_v(v) {}

  // 0, or the position (from 1) of the singular value that did not converge.
  int Run() {
    Reduce();
    const int m = SetUpBidiagonal();
    GenerateU();
    GenerateV();
    return Iterate(m);
  }

 private:
  double& X(int i, int j) { return m_x[Product(i - 1, m_p) + (j - 1)]; }
  double& U(int i, int j) { return m_u[Product(i - 1, m_ncu) + (j - 1)]; }
  double& V(int i, int j) { return m_v[Product(i - 1, m_p) + (j - 1)]; }
  double& s(int i) { return m_s[i - 1]; }
  double& e(int i) { return m_e[i - 1]; }
  double& work(int i) { return m_work[i - 1]; }

  // ---- Householder reduction to bidiagonal form ------------------------------------------
  void Reduce() {
    const int n = m_n, p = m_p;
    m_nct = std::min(n - 1, p);
    m_nrt = std::max(0, std::min(p - 2, n));
    const int lu = std::max(m_nct, m_nrt);
    for (int l = 1; l <= lu; ++l) {
      const int lp1 = l + 1;
      if (l <= m_nct) {
        // The transformation for column l; its diagonal element goes into s(l).
        s(l) = dnrm2(n - l + 1, &X(l, l), m_p);
        if (s(l) != 0.0) {
          if (X(l, l) != 0.0) s(l) = dsign(s(l), X(l, l));
          dscal(n - l + 1, 1.0 / s(l), &X(l, l), m_p);
          X(l, l) = 1.0 + X(l, l);
        }
        s(l) = -s(l);
      }
      for (int j = lp1; j <= p; ++j) {
        if (l <= m_nct && s(l) != 0.0) {
          const double t = -ddot(n - l + 1, &X(l, l), m_p, &X(l, j), m_p) / X(l, l);
          daxpy(n - l + 1, t, &X(l, l), m_p, &X(l, j), m_p);
        }
        // Row l for the row transformation.
        e(j) = X(l, j);
      }
      if (l <= m_nct) {
        for (int i = l; i <= n; ++i) U(i, l) = X(i, l);
      }
      if (l <= m_nrt) {
        // The transformation for row l; its off-diagonal element goes into e(l).
        e(l) = dnrm2(p - l, &e(lp1), 1);
        if (e(l) != 0.0) {
          if (e(lp1) != 0.0) e(l) = dsign(e(l), e(lp1));
          dscal(p - l, 1.0 / e(l), &e(lp1), 1);
          e(lp1) = 1.0 + e(lp1);
        }
        e(l) = -e(l);
        if (lp1 <= n && e(l) != 0.0) {
          for (int i = lp1; i <= n; ++i) work(i) = 0.0;
          for (int j = lp1; j <= p; ++j) daxpy(n - l, e(j), &X(lp1, j), m_p, &work(lp1), 1);
          for (int j = lp1; j <= p; ++j) {
            daxpy(n - l, -e(j) / e(lp1), &work(lp1), 1, &X(lp1, j), m_p);
          }
        }
        for (int i = lp1; i <= p; ++i) V(i, l) = e(i);
      }
    }
  }

  // The final bidiagonal matrix of order m.
  int SetUpBidiagonal() {
    const int n = m_n, p = m_p;
    const int m = std::min(p, n + 1);
    const int nctp1 = m_nct + 1, nrtp1 = m_nrt + 1;
    if (m_nct < p) s(nctp1) = X(nctp1, nctp1);
    if (n < m) s(m) = 0.0;
    if (nrtp1 < m) e(nrtp1) = X(nrtp1, m);
    e(m) = 0.0;
    return m;
  }

  void GenerateU() {
    const int n = m_n;
    for (int j = m_nct + 1; j <= m_ncu; ++j) {
      for (int i = 1; i <= n; ++i) U(i, j) = 0.0;
      U(j, j) = 1.0;
    }
    for (int l = m_nct; l >= 1; --l) {
      if (s(l) != 0.0) {
        for (int j = l + 1; j <= m_ncu; ++j) {
          const double t = -ddot(n - l + 1, &U(l, l), m_ncu, &U(l, j), m_ncu) / U(l, l);
          daxpy(n - l + 1, t, &U(l, l), m_ncu, &U(l, j), m_ncu);
        }
        dscal(n - l + 1, -1.0, &U(l, l), m_ncu);
        U(l, l) = 1.0 + U(l, l);
        for (int i = 1; i <= l - 1; ++i) U(i, l) = 0.0;
      } else {
        for (int i = 1; i <= n; ++i) U(i, l) = 0.0;
        U(l, l) = 1.0;
      }
    }
  }

  void GenerateV() {
    const int p = m_p;
    for (int l = p; l >= 1; --l) {
      const int lp1 = l + 1;
      if (l <= m_nrt && e(l) != 0.0) {
        for (int j = lp1; j <= p; ++j) {
          const double t = -ddot(p - l, &V(lp1, l), m_p, &V(lp1, j), m_p) / V(lp1, l);
          daxpy(p - l, t, &V(lp1, l), m_p, &V(lp1, j), m_p);
        }
      }
      for (int i = 1; i <= p; ++i) V(i, l) = 0.0;
      V(l, l) = 1.0;
    }
  }

  // Rotations of U's columns exist only for the columns that are kept.
  void RotateU(int a, int b, double cs, double sn) {
    if (a <= m_ncu && b <= m_ncu) drot(m_n, &U(1, a), m_ncu, &U(1, b), m_ncu, cs, sn);
  }

  // ---- QR sweeps on the bidiagonal matrix ---------------------------------------------------
  int Iterate(int m) {
    const int mm = m;
    int sweeps = 0;
    while (m > 0) {
      if (sweeps > kMaxSweeps) return m;
      // Negligible e(l): the matrix splits after l.
      int l = m - 1;
      for (; l >= 1; --l) {
        const double test = std::fabs(s(l)) + std::fabs(s(l + 1));
        if (test + std::fabs(e(l)) == test) {
          e(l) = 0.0;
          break;
        }
      }
      if (l < 0) l = 0;
      int kase;
      if (l == m - 1) {
        kase = 4;
      } else {
        int ls = m;
        for (; ls > l; --ls) {
          double test = 0.0;
          if (ls != m) test += std::fabs(e(ls));
          if (ls != l + 1) test += std::fabs(e(ls - 1));
          if (test + std::fabs(s(ls)) == test) {
            s(ls) = 0.0;
            break;
          }
        }
        if (ls == l) {
          kase = 3;
        } else if (ls == m) {
          kase = 1;
        } else {
          kase = 2;
          l = ls;
        }
      }
      l += 1;
      switch (kase) {
        case 1: DeflateLast(l, m); break;
        case 2: Split(l, m); break;
        case 3:
          QrStep(l, m);
          sweeps += 1;
          break;
        default:
          Converge(l, mm);
          sweeps = 0;
          m -= 1;
          break;
      }
    }
    return 0;
  }

  // s(m) is negligible: deflate.
  void DeflateLast(int l, int m) {
    double f = e(m - 1);
    e(m - 1) = 0.0;
    for (int k = m - 1; k >= l; --k) {
      double t1 = s(k), cs, sn;
      drotg(&t1, &f, &cs, &sn);
      s(k) = t1;
      if (k != l) {
        f = -sn * e(k - 1);
        e(k - 1) = cs * e(k - 1);
      }
      drot(m_p, &V(1, k), m_p, &V(1, m), m_p, cs, sn);
    }
  }

  // s(l - 1) is negligible: split.
  void Split(int l, int m) {
    double f = e(l - 1);
    e(l - 1) = 0.0;
    for (int k = l; k <= m; ++k) {
      double t1 = s(k), cs, sn;
      drotg(&t1, &f, &cs, &sn);
      s(k) = t1;
      f = -sn * e(k);
      e(k) = cs * e(k);
      RotateU(k, l - 1, cs, sn);
    }
  }

  // One implicitly shifted QR sweep over rows l to m.
  void QrStep(int l, int m) {
    const double scale = std::max({std::fabs(s(m)), std::fabs(s(m - 1)), std::fabs(e(m - 1)),
                                   std::fabs(s(l)), std::fabs(e(l))});
    const double sm = s(m) / scale, smm1 = s(m - 1) / scale, emm1 = e(m - 1) / scale;
    const double sl = s(l) / scale, el = e(l) / scale;
    const double b = ((smm1 + sm) * (smm1 - sm) + emm1 * emm1) / 2.0;
    const double c = (sm * emm1) * (sm * emm1);
    double shift = 0.0;
    if (b != 0.0 || c != 0.0) {
      shift = std::sqrt(b * b + c);
      if (b < 0.0) shift = -shift;
      shift = c / (b + shift);
    }
    double f = (sl + sm) * (sl - sm) + shift;
    double g = sl * el;
    // Chase the zeros.
    for (int k = l; k <= m - 1; ++k) {
      double cs, sn;
      drotg(&f, &g, &cs, &sn);
      if (k != l) e(k - 1) = f;
      f = cs * s(k) + sn * e(k);
      e(k) = cs * e(k) - sn * s(k);
      g = sn * s(k + 1);
      s(k + 1) = cs * s(k + 1);
      drot(m_p, &V(1, k), m_p, &V(1, k + 1), m_p, cs, sn);
      drotg(&f, &g, &cs, &sn);
      s(k) = f;
      f = cs * e(k) + sn * s(k + 1);
      s(k + 1) = -sn * e(k) + cs * s(k + 1);
      g = sn * e(k + 1);
      e(k + 1) = cs * e(k + 1);
      if (k < m_n) RotateU(k, k + 1, cs, sn);
    }
    e(m - 1) = f;
  }

  // s(l) has converged: make it non-negative and move it to its place in descending order.
  void Converge(int l, int mm) {
    if (s(l) < 0.0) {
      s(l) = -s(l);
      dscal(m_p, -1.0, &V(1, l), m_p);
    }
    while (l != mm && s(l) < s(l + 1)) {
      std::swap(s(l), s(l + 1));
      if (l < m_p) dswap(m_p, &V(1, l), m_p, &V(1, l + 1), m_p);
      if (l < m_n && l + 1 <= m_ncu) dswap(m_n, &U(1, l), m_ncu, &U(1, l + 1), m_ncu);
      l += 1;
    }
  }

  double* m_x;
  int m_n, m_p, m_ncu;
  double* m_u;
  double* m_s;
  double* m_e;
  double* m_work;
  double* m_v;
  int m_nct = 0;
  int m_nrt = 0;
};

}  // namespace

int csvd(const double* A, int m, int n, double* U, double* S, double* V) {
  if (m < 1 || n < 1) {
    error_line(ErrorStream::kStandardOutput, "csvd", "invalid size %d x %d\n", m, n);
    return -1;
  }
  const int k = std::min(m, n);
  Buffer<double> xx = alloc_buffer<double>(Product(m, n), false, "csvd", "xx");
  Buffer<double> e = alloc_buffer<double>(static_cast<std::size_t>(n), true, "csvd", "e");
  Buffer<double> work = alloc_buffer<double>(static_cast<std::size_t>(m), true, "csvd", "work");
  Buffer<double> w =
      alloc_buffer<double>(static_cast<std::size_t>(std::min(m + 1, n)), true, "csvd", "w");
  if (!xx || !e || !work || !w) return -1;
  std::memcpy(xx.get(), A, Product(m, n) * sizeof(double));
  Decomposition decomposition(xx.get(), m, n, U, w.get(), e.get(), work.get(), V);
  const int info = decomposition.Run();
  std::copy(w.get(), w.get() + k, S);
  if (info != 0) {
    error_line(ErrorStream::kStandardOutput, "csvd", "info = %d\n", info);
    return -1;
  }
  return 0;
}

int pinv(int m, int n, const double* A, double* Ainv) {
  if (m < 1 || n < 1) {
    error_line(ErrorStream::kStandardOutput, "pinv", "invalid size %d x %d\n", m, n);
    return -1;
  }
  const int k = std::min(m, n);
  Buffer<double> U = alloc_buffer<double>(Product(m, k), false, "pinv", "U");
  Buffer<double> S = alloc_buffer<double>(static_cast<std::size_t>(k), false, "pinv", "S");
  Buffer<double> V = alloc_buffer<double>(Product(n, n), false, "pinv", "V");
  if (!U || !S || !V) return -1;
  if (csvd(A, m, n, U.get(), S.get(), V.get()) != 0) return -1;
  const double tol = std::max(m, n) * S[0] * 1e-8;
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < m; ++j) {
      double sum = 0.0;
      for (int l = 0; l < k; ++l) {
        if (S[l] > tol) sum += V[Product(i, n) + l] / S[l] * U[Product(j, k) + l];
      }
      Ainv[Product(i, m) + j] = sum;
    }
  }
  return 0;
}

}  // namespace orvo::vision
