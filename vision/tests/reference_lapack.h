/*
 * Declares the routines under the symbol names of the Fortran library, lower case with a trailing
 * underscore, and with C linkage so that the linker finds them. Arguments go by pointer, scalars
 * included, as Fortran expects. Matrices are column-major, so row-major data must be transposed
 * before a call.
 */
#pragma once
// The Fortran entry points of Debian's reference BLAS and LAPACK that the tests compare with.

extern "C" {
double dasum_(const int* n, const double* x, const int* incx);
void daxpy_(const int* n, const double* a, const double* x, const int* incx, double* y,
            const int* incy);
void dcopy_(const int* n, const double* x, const int* incx, double* y, const int* incy);
double ddot_(const int* n, const double* x, const int* incx, const double* y, const int* incy);
double dnrm2_(const int* n, const double* x, const int* incx);
void dscal_(const int* n, const double* a, double* x, const int* incx);
void dswap_(const int* n, double* x, const int* incx, double* y, const int* incy);
void drot_(const int* n, double* x, const int* incx, double* y, const int* incy, const double* c,
           const double* s);
void drotg_(double* a, double* b, double* c, double* s);
// The returned index counts from 1, as in Fortran.
int idamax_(const int* n, const double* x, const int* incx);
// Overwrites a, so pass a copy; info is 0 on success.
void dgesvd_(const char* jobu, const char* jobvt, const int* m, const int* n, double* a,
             const int* lda, double* s, double* u, const int* ldu, double* vt, const int* ldvt,
             double* work, const int* lwork, int* info);
}
