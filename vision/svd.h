#pragma once
// Singular value decomposition and the Moore-Penrose pseudo-inverse of row-major matrices.
// Errors: one "ERROR (<routine>): ..." line on standard output and -1.

namespace orvo::vision {

// A (m x n) = U diag(S) V^T with k = min(m, n): U is m x k, S holds k singular values,
// non-negative and descending, V is n x n. A is left unchanged. -1 when a singular value does
// not converge within 30 sweeps (U, S and V then hold partial values) or a dimension is 0.
int csvd(const double* A, int m, int n, double* U, double* S, double* V);

// Ainv (n x m) = the pseudo-inverse of A (m x n); singular values at or below
// max(m, n) x S[0] x 1e-8 are dropped. -1 when a dimension is 0 or the decomposition fails
// (Ainv is then left unchanged).
int pinv(int m, int n, const double* A, double* Ainv);

}  // namespace orvo::vision
