#pragma once
// Level-1 vector routines after the BLAS definitions, over n elements taken every incx (incy)
// positions, results counted from 0. Negative increments start at element (1 - n) x inc where
// the routine accepts them (daxpy, dcopy, ddot, dswap, drot); dasum, dnrm2 and dscal take
// positive increments only. Errors: one "ERROR (<routine>): ..." line on standard output.

namespace orvo::vision {

double dasum(int n, const double* x, int incx);             // sum of |x|; 0.0 when n <= 0
int daxpy(int n, double a, const double* x, int incx, double* y, int incy);  // y += a x
int dcopy(int n, const double* x, int incx, double* y, int incy);            // y = x
double ddot(int n, const double* x, int incx, const double* y, int incy);
double dnrm2(int n, const double* x, int incx);  // plain sqrt of the sum of squares
int dscal(int n, double a, double* x, int incx);
int dswap(int n, double* x, int incx, double* y, int incy);
// x' = c x + s y, y' = c y - s x.
int drot(int n, double* x, int incx, double* y, int incy, double c, double s);
// Givens set-up: a becomes r, b becomes z.
int drotg(double* a, double* b, double* c, double* s);
// Index of the first element of largest magnitude; -1 when n <= 0 or incx <= 0.
int idamax(int n, const double* x, int incx);
// |a| with the sign of b (b >= 0 gives +|a|).
double dsign(double a, double b);

}  // namespace orvo::vision
