#pragma once
// Plain-array kernels of the vision library: element-wise arithmetic, products, reductions,
// thresholds and an order statistic over row-major rows x cols arrays of doubles (ints where
// said). The caller owns every array; an output may be one of the inputs unless said
// otherwise. Results: 0 on success, -1 after an error, which is reported by one
// "ERROR (<routine>): ..." line on standard error.

namespace orvo::vision {

// Test operations of the threshold and comparison kernels (x the element, y the threshold).
enum ThresholdOp : int {
  kLess = -2,         // x < y
  kLessEqual = -1,    // x <= y
  kEqual = 0,         // |x - y| < 1e-12
  kGreaterEqual = 1,  // x >= y
  kGreater = 2,       // x > y
};

int mat_copy(int rows, int cols, const double* in, double* out);
int mat_add(int rows, int cols, const double* a, const double* b, double* out);
int mat_sub(int rows, int cols, const double* a, const double* b, double* out);
int mat_dotmult(int rows, int cols, const double* a, const double* b, double* out);
int mat_dotdiv(int rows, int cols, const double* a, const double* b, double* out);
int mat_scale(int rows, int cols, const double* a, double s, double* out);
int mat_hypot(int rows, int cols, const double* a, const double* b, double* out);
int mat_exp(int rows, int cols, const double* in, double* out);
int mat_log(int rows, int cols, const double* in, double* out);
int mat_log2(int rows, int cols, const double* in, double* out);
int mat_log10(int rows, int cols, const double* in, double* out);
int mat_pow_Ma(int rows, int cols, const double* in, double a, double* out);
int mat_pow_aM(double a, int rows, int cols, const double* in, double* out);
int mat_fill(int rows, int cols, double* a, double value);

// C (m x n) = A (m x k) B (k2 x n); k must equal k2. C may be A or B.
int mat_mult(int m, int k, const double* A, int k2, int n, const double* B, double* C);
// C (cols x rows) = A transposed; C may be A.
int mat_transpose(int rows, int cols, const double* A, double* C);
// C (m x m) = A X A^T with A m x n and X n x n.
int mat_axat(int m, int n, const double* A, const double* X, double* C);
// C (n x n) = X^T A X with X m x n and A m x m.
int mat_xtax(int m, int n, const double* X, const double* A, double* C);

// k 0: out[0] = sum of all; k 1: out[c] = column sums; k 2: out[r] = row sums.
int mat_sum(int rows, int cols, const double* A, int k, double* out);
// k 1: running sums down each column; k 2: along each row (out is rows x cols).
int mat_cumsum(int rows, int cols, const double* A, int k, double* out);
// k 0: the extreme of all; k 1: per column; k 2: per row.
int mat_max(int rows, int cols, const double* A, int k, double* out);
int mat_min(int rows, int cols, const double* A, int k, double* out);

// Mean and sample standard deviation of rows x cols values; needs at least two values. A
// variance a rounding error below zero counts as 0.
int mat_mean_std(int rows, int cols, const double* a, double* mean, double* sd);
// out = (a - mean) / (sqrt(n - 1) sd): mean 0, sum of squares 1. -1 when sd is 0.
int mat_normalize(int rows, int cols, const double* a, double* mean, double* sd, double* out);

// out = 1 where `in op t` holds, else 0; count = the number of ones.
int mat_thr(int rows, int cols, const double* in, double t, int op, double* out, int* count);
int mat_thr_di(int rows, int cols, const double* in, double t, int op, int* out, int* count);
// out = 1 where `A[i] op B[i]` holds.
int mat_compare(int rows, int cols, const double* A, const double* B, int op, double* out,
                int* count);

// The element at position k (from 0) of a in increasing order; reorders a. n must be at least
// 1 and k within 0 .. n - 1, else an error line and 0.0.
double kth_smallest(double* a, int n, int k);

}  // namespace orvo::vision
