/*
 * Puts size checks and memory management around the plain-array kernels. An element-wise routine
 * passes its records to Unary or Binary, which compare the shapes and then hand the raw arrays to
 * the kernel; products and reductions test their own shape rule first. A failed check prints one
 * error line and returns -1 before the kernel runs, so the output stays untouched; otherwise the
 * kernel's own result is returned. Records are built by matrix_crval in the order record,
 * dimensions, data, because the data size is computed from the stored dimensions.
 */
#include "vision/matrix.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "vision/error_line.h"
#include "vision/mat_kernels.h"
#include "vision/safe_alloc.h"

namespace orvo::vision {
namespace {

// Missing dimensions count as 1, so a record with one dimension of 5 is a 5 x 1 column and one
// with none is 1 x 1. Dimensions after the second are ignored: for 2 x 3 x 4 the kernels get 2 x 3
// and work on the first 6 of 24 elements.
int Rows(const Matrix* M) { return M->ndims >= 1 ? M->dim[0] : 1; }
int Cols(const Matrix* M) { return M->ndims >= 2 ? M->dim[1] : 1; }

// Covers all dimensions, unlike Rows and Cols. A negative dimension counts as 0, since its
// conversion to size_t would give a huge count: {2, 3, 4} gives 24, {2, -1} gives 0, and no
// dimensions give the empty product 1.
std::size_t Elements(const Matrix* M) {
  std::size_t n = 1;
  for (int d = 0; d < M->ndims; ++d) n *= static_cast<std::size_t>(std::max(M->dim[d], 0));
  return n;
}

bool SameSize(const Matrix* A, const Matrix* B) {
  return Rows(A) == Rows(B) && Cols(A) == Cols(B);
}

int Mismatch(const char* routine) {
  error_line(ErrorStream::kStandardError, routine, "dimension mismatch\n");
  return -1;
}

int InvalidK(const char* routine, int k) {
  error_line(ErrorStream::kStandardError, routine, "invalid parameter, k = %d\n", k);
  return -1;
}

// The kernel may be a plain function or a lambda that binds a scalar operand, as long as it takes
// rows, cols, input and output in this order.
template <class Kernel>
int Unary(const char* routine, const Matrix* A, Matrix* C, Kernel kernel) {
  if (!SameSize(A, C)) return Mismatch(routine);
  return kernel(Rows(A), Cols(A), A->data, C->data);
}

template <class Kernel>
int Binary(const char* routine, const Matrix* A, const Matrix* B, Matrix* C, Kernel kernel) {
  if (!SameSize(A, B) || !SameSize(A, C)) return Mismatch(routine);
  return kernel(Rows(A), Cols(A), A->data, B->data, C->data);
}

// C must be rows x cols for the reduction along k of A.
bool ReductionSize(const Matrix* A, int k, const Matrix* C) {
  // Each k other than 0 and 1 is handled as 2, so callers must reject invalid values first. For a
  // 3 x 4 A, k 1 asks for a 1 x 4 C and k 2 for a 3 x 1 C.
  if (k == 0) return Rows(C) == 1 && Cols(C) == 1;
  if (k == 1) return Rows(C) == 1 && Cols(C) == Cols(A);
  return Rows(C) == Rows(A) && Cols(C) == 1;
}

}  // namespace

void matrix_free(Matrix* M) {
  if (M == nullptr) return;
  // Both arrays go before the record that holds their pointers. Either may still be null, which
  // std::free accepts, so a half-built record can be released here too.
  std::free(M->data);
  std::free(M->dim);
  std::free(M);
}

int matrix_size(const Matrix* M, int d) {
  if (d < 1 || d > M->ndims) {
    error_line(ErrorStream::kStandardError, "matrix_size",
               "request for size along invalid dimension %d\n", d);
    return -1;
  }
  return M->dim[d - 1];
}

int matrix_set_dimensions(Matrix* M, int n, const int* dims) {
  // The new array is filled before the old one is freed, so an allocation failure leaves M as it
  // was and dims may point into M->dim itself. The data array is not resized; the caller has to
  // keep it in step.
  auto* dim = static_cast<int*>(safe_alloc(n, sizeof(int), 1, "matrix_set_dimensions", "M->dim"));
  if (dim == nullptr) return -1;
  if (n > 0) std::memcpy(dim, dims, static_cast<std::size_t>(n) * sizeof(int));
  std::free(M->dim);
  M->dim = dim;
  M->ndims = n;
  return 0;
}

int matrix_crval(Matrix** out, int n, const int* dims, double value) {
  *out = nullptr;
  auto* M = static_cast<Matrix*>(safe_alloc(1, sizeof(Matrix), 1, "matrix_crval", "M"));
  if (M == nullptr) return -1;
  // From here each early return frees the partly built record through its deleter. Raw storage
  // runs no member initializers, so dim and data must already be null for that, and for the
  // std::free in matrix_set_dimensions.
  MatrixPtr owned(M);
  if (matrix_set_dimensions(M, n, dims) != 0) return -1;
  const std::size_t count = Elements(M);
  M->data = static_cast<double*>(safe_alloc_bytes(count, sizeof(double), false, "matrix_crval",
                                                  "M->data"));
  if (M->data == nullptr) return -1;
  std::fill(M->data, M->data + count, value);
  *out = owned.release();
  return 0;
}

int matrix_crval2D(Matrix** out, int rows, int cols, double value) {
  const int dims[2] = {rows, cols};
  return matrix_crval(out, 2, dims, value);
}

int matrix_scalar(Matrix** out, double value) { return matrix_crval2D(out, 1, 1, value); }

int mat_crval2D(double** out, int rows, int cols, double value) {
  // Each factor is clamped on its own; otherwise two negative sizes would multiply to a positive
  // count.
  const std::size_t count =
      static_cast<std::size_t>(std::max(rows, 0)) * static_cast<std::size_t>(std::max(cols, 0));
  *out = static_cast<double*>(safe_alloc_bytes(count, sizeof(double), false, "mat_crval2D", "m"));
  if (*out == nullptr) return -1;
  std::fill(*out, *out + count, value);
  return 0;
}

int matrix_fill(Matrix* M, double value) {
  // Fills the elements of all dimensions, not just the first rows x cols.
  std::fill(M->data, M->data + Elements(M), value);
  return 0;
}

int matrix_is_vector(const Matrix* M) {
  if (M->ndims == 0) return -1;
  int larger = 0;
  for (int d = 0; d < M->ndims; ++d) larger += M->dim[d] > 1 ? 1 : 0;
  return larger <= 1 ? 1 : 0;
}

// Needs a size of exactly 1, so (0, 5) gives 0, while matrix_is_vector accepts a 0 x 5 record
// because just one dimension exceeds 1.
int is_vector_size(int a, int b) { return a == 1 || b == 1 ? 1 : 0; }

int matrix_assign(const Matrix* A, Matrix* B) { return Unary("matrix_assign", A, B, mat_copy); }

int matrix_reshape(Matrix* A, const Matrix* B) {
  // Compares counts, not shapes: a 2 x 6 A accepts the 12 elements of a 3 x 4 B in storage order
  // and keeps its own dimensions.
  if (Elements(A) != Elements(B)) {
    error_line(ErrorStream::kStandardError, "matrix_reshape",
               "number of elements cannot change!\n");
    return -1;
  }
  if (A->data != B->data) std::memmove(A->data, B->data, Elements(A) * sizeof(double));
  return 0;
}

int matrix_add(const Matrix* A, const Matrix* B, Matrix* C) {
  return Binary("matrix_add", A, B, C, mat_add);
}
int matrix_sub(const Matrix* A, const Matrix* B, Matrix* C) {
  return Binary("matrix_sub", A, B, C, mat_sub);
}
int matrix_dotmult(const Matrix* A, const Matrix* B, Matrix* C) {
  return Binary("matrix_dotmult", A, B, C, mat_dotmult);
}
int matrix_dotdiv(const Matrix* A, const Matrix* B, Matrix* C) {
  return Binary("matrix_dotdiv", A, B, C, mat_dotdiv);
}
int matrix_scale(const Matrix* A, double s, Matrix* C) {
  return Unary("matrix_scale", A, C, [s](int r, int c, const double* in, double* out) {
    return mat_scale(r, c, in, s, out);
  });
}
int matrix_exp(const Matrix* A, Matrix* C) { return Unary("matrix_exp", A, C, mat_exp); }
int matrix_log(const Matrix* A, Matrix* C) { return Unary("matrix_log", A, C, mat_log); }
int matrix_log2(const Matrix* A, Matrix* C) { return Unary("matrix_log2", A, C, mat_log2); }
int matrix_log10(const Matrix* A, Matrix* C) { return Unary("matrix_log10", A, C, mat_log10); }
int matrix_pow_Ma(const Matrix* M, double a, Matrix* C) {
  return Unary("matrix_pow_Ma", M, C, [a](int r, int c, const double* in, double* out) {
    return mat_pow_Ma(r, c, in, a, out);
  });
}
int matrix_pow_aM(double a, const Matrix* M, Matrix* C) {
  return Unary("matrix_pow_aM", M, C, [a](int r, int c, const double* in, double* out) {
    return mat_pow_aM(a, r, c, in, out);
  });
}

int matrix_transpose(const Matrix* A, Matrix* C) {
  if (Rows(C) != Cols(A) || Cols(C) != Rows(A)) return Mismatch("matrix_transpose");
  return mat_transpose(Rows(A), Cols(A), A->data, C->data);
}

int matrix_mult(const Matrix* A, const Matrix* B, Matrix* C) {
  // Checks the outer sizes here; the inner sizes, columns of A and rows of B, both go to the
  // kernel, which requires them to be equal.
  if (Rows(C) != Rows(A) || Cols(C) != Cols(B)) return Mismatch("matrix_mult");
  return mat_mult(Rows(A), Cols(A), A->data, Rows(B), Cols(B), B->data, C->data);
}

int matrix_axat(const Matrix* A, const Matrix* X, Matrix* C) {
  const int m = Rows(A), n = Cols(A);
  if (Rows(X) != n || Cols(X) != n || Rows(C) != m || Cols(C) != m) {
    return Mismatch("matrix_axat");
  }
  return mat_axat(m, n, A->data, X->data, C->data);
}

int matrix_sum(const Matrix* A, int k, Matrix* C) {
  if (k < 0 || k > 2) return InvalidK("matrix_sum", k);
  if (!ReductionSize(A, k, C)) return Mismatch("matrix_sum");
  return mat_sum(Rows(A), Cols(A), A->data, k, C->data);
}

int matrix_cumsum(const Matrix* A, int k, Matrix* C) {
  if (k < 0 || k > 2) return InvalidK("matrix_cumsum", k);
  // Running sums keep the shape of A, hence SameSize for k 1 and 2 instead of the reduction
  // shapes.
  const bool sized = k == 0 ? Rows(C) == 1 && Cols(C) == 1 : SameSize(A, C);
  if (!sized) return Mismatch("matrix_cumsum");
  return mat_cumsum(Rows(A), Cols(A), A->data, k, C->data);
}

int matrix_max(const Matrix* A, int k, Matrix* C) {
  // The kernel's k 0, the extreme of all elements, is not offered at this level and ends in the
  // error line.
  if (k != 1 && k != 2) return InvalidK("matrix_max", k);
  if (!ReductionSize(A, k, C)) return Mismatch("matrix_max");
  return mat_max(Rows(A), Cols(A), A->data, k, C->data);
}

int matrix_min(const Matrix* A, int k, Matrix* C) {
  if (k != 1 && k != 2) return InvalidK("matrix_min", k);
  if (!ReductionSize(A, k, C)) return Mismatch("matrix_min");
  return mat_min(Rows(A), Cols(A), A->data, k, C->data);
}

}  // namespace orvo::vision
