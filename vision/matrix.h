#pragma once
// The N-dimensional double matrix record and its routines in the style of an array language.
// dim[0] is the number of rows, dim[1] of columns; data holds the product of the dimensions
// in row-major order. Records and their arrays come from safe_alloc and are released with
// matrix_free. The routines check sizes along dimensions 1 and 2, call their plain-array
// kernel (mat_kernels.h) and return 0, or -1 after an "ERROR (<routine>): ..." line on
// standard error.

#include <memory>

namespace orvo::vision {

struct Matrix {
  int ndims = 0;
  int* dim = nullptr;      // owned, ndims entries
  double* data = nullptr;  // owned, product of dim entries
};

void matrix_free(Matrix* M);

struct MatrixDeleter {
  void operator()(Matrix* M) const { matrix_free(M); }
};
using MatrixPtr = std::unique_ptr<Matrix, MatrixDeleter>;

// dim[d - 1] for d from 1 to ndims; otherwise an error line and -1.
int matrix_size(const Matrix* M, int d);
// ndims = n and a new copy of dims (the old one is released).
int matrix_set_dimensions(Matrix* M, int n, const int* dims);
// A new record of those dimensions filled with value (null after an allocation failure).
int matrix_crval(Matrix** out, int n, const int* dims, double value);
int matrix_crval2D(Matrix** out, int rows, int cols, double value);
int matrix_scalar(Matrix** out, double value);
// A plain rows x cols array filled with value; released with std::free.
int mat_crval2D(double** out, int rows, int cols, double value);
int matrix_fill(Matrix* M, double value);
// -1 when ndims is 0; 1 when at most one dimension exceeds 1; else 0.
int matrix_is_vector(const Matrix* M);
int is_vector_size(int a, int b);

int matrix_assign(const Matrix* A, Matrix* B);   // B = A
int matrix_reshape(Matrix* A, const Matrix* B);  // A's data = B's data, same element count
int matrix_add(const Matrix* A, const Matrix* B, Matrix* C);
int matrix_sub(const Matrix* A, const Matrix* B, Matrix* C);
int matrix_scale(const Matrix* A, double s, Matrix* C);
int matrix_dotmult(const Matrix* A, const Matrix* B, Matrix* C);
int matrix_dotdiv(const Matrix* A, const Matrix* B, Matrix* C);
int matrix_exp(const Matrix* A, Matrix* C);
int matrix_log(const Matrix* A, Matrix* C);
int matrix_log2(const Matrix* A, Matrix* C);
int matrix_log10(const Matrix* A, Matrix* C);
int matrix_pow_Ma(const Matrix* M, double a, Matrix* C);
int matrix_pow_aM(double a, const Matrix* M, Matrix* C);
int matrix_transpose(const Matrix* A, Matrix* C);
int matrix_mult(const Matrix* A, const Matrix* B, Matrix* C);
int matrix_axat(const Matrix* A, const Matrix* X, Matrix* C);
// k 0: C 1 x 1; k 1: C 1 x cols; k 2: C rows x 1.
int matrix_sum(const Matrix* A, int k, Matrix* C);
// k 1 and 2: C the size of A; k 0: C 1 x 1 (and then the kernel refuses k 0).
int matrix_cumsum(const Matrix* A, int k, Matrix* C);
// k 1: C 1 x cols; k 2: C rows x 1.
int matrix_max(const Matrix* A, int k, Matrix* C);
int matrix_min(const Matrix* A, int k, Matrix* C);

}  // namespace orvo::vision
