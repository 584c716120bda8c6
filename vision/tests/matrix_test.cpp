// The matrix record: creation, size checks and the routines over their kernels.
#include <string>

#include <gtest/gtest.h>

#include "vision/matrix.h"

namespace orvo::vision {
namespace {

using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

// The MatrixPtr takes over the raw pointer, so each matrix made here is released when its owner
// goes out of scope. A failed creation is recorded with EXPECT because the fatal ASSERT macros
// need a function that returns void.
MatrixPtr Make(int rows, int cols, double value) {
  Matrix* M = nullptr;
  EXPECT_EQ(matrix_crval2D(&M, rows, cols, value), 0);
  return MatrixPtr(M);
}

TEST(MatrixTest, CreationSizesAndVectorShape) {
  MatrixPtr M = Make(2, 3, 1.5);
  ASSERT_NE(M, nullptr);
  EXPECT_EQ(matrix_size(M.get(), 1), 2);
  EXPECT_EQ(matrix_size(M.get(), 2), 3);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(M->data[i], 1.5);
  // Dimensions are numbered from 1, so 0 and 3 are the nearest invalid values on either side of a
  // two-dimensional matrix.
  for (int d : {0, 3}) {
    CaptureStderr();
    EXPECT_EQ(matrix_size(M.get(), d), -1);
    EXPECT_EQ(GetCapturedStderr(), "ERROR (matrix_size): request for size along invalid "
                                   "dimension " + std::to_string(d) + "\n");
  }
  EXPECT_EQ(matrix_is_vector(M.get()), 0);
  // The temporary MatrixPtr lives until the end of the full expression, so the pointer from get()
  // is still valid during the call.
  EXPECT_EQ(matrix_is_vector(Make(1, 5, 0).get()), 1);
  EXPECT_EQ(is_vector_size(4, 1), 1);
  EXPECT_EQ(is_vector_size(4, 2), 0);

  // New dimensions replace the old array (the leak check sees the old one released).
  const int dims[3] = {4, 1, 1};
  ASSERT_EQ(matrix_set_dimensions(M.get(), 3, dims), 0);
  ASSERT_EQ(matrix_set_dimensions(M.get(), 3, dims), 0);
  EXPECT_EQ(M->ndims, 3);
  // 4 x 1 x 1 has a single dimension above 1 and counts as a vector, where 2 x 3 did not.
  EXPECT_EQ(matrix_is_vector(M.get()), 1);

  Matrix* s = nullptr;
  ASSERT_EQ(matrix_scalar(&s, 7.0), 0);
  MatrixPtr scalar(s);
  EXPECT_EQ(scalar->data[0], 7.0);
  // This form yields a bare array without an owner, so the test has to free it itself.
  double* plain = nullptr;
  ASSERT_EQ(mat_crval2D(&plain, 2, 2, -1.0), 0);
  EXPECT_EQ(plain[3], -1.0);
  std::free(plain);
}

TEST(MatrixTest, RoutinesCheckSizesThenRunTheirKernels) {
  // With 3 and 2 as operands the sum (5), difference (1), quotient (1.5) and matrix product (3 x 2
  // + 3 x 2 = 12) all differ, so a routine wired to the wrong kernel shows up.
  MatrixPtr A = Make(2, 2, 3.0), B = Make(2, 2, 2.0), C = Make(2, 2, 0.0), wrong = Make(3, 2, 0.0);
  ASSERT_EQ(matrix_add(A.get(), B.get(), C.get()), 0);
  EXPECT_EQ(C->data[0], 5.0);
  ASSERT_EQ(matrix_sub(A.get(), B.get(), C.get()), 0);
  EXPECT_EQ(C->data[1], 1.0);
  ASSERT_EQ(matrix_dotdiv(A.get(), B.get(), C.get()), 0);
  EXPECT_EQ(C->data[2], 1.5);
  ASSERT_EQ(matrix_pow_aM(2.0, A.get(), C.get()), 0);
  EXPECT_EQ(C->data[3], 8.0);
  // C is input and output at once, and it must still hold the 8s of the power step: log2(8) = 3.
  ASSERT_EQ(matrix_log2(C.get(), C.get()), 0);
  EXPECT_DOUBLE_EQ(C->data[0], 3.0);
  ASSERT_EQ(matrix_mult(A.get(), B.get(), C.get()), 0);
  EXPECT_EQ(C->data[0], 12.0);
  struct Refusal {
    const char* name;
    int result;
  };
  // The capture has to start before the array, because the array's initialisers make the refused
  // calls.
  CaptureStderr();
  const Refusal refusals[] = {
      {"matrix_add", matrix_add(A.get(), wrong.get(), C.get())},
      {"matrix_scale", matrix_scale(A.get(), 2.0, wrong.get())},
      {"matrix_mult", matrix_mult(A.get(), B.get(), wrong.get())},
      {"matrix_transpose", matrix_transpose(A.get(), wrong.get())},
  };
  const std::string lines = GetCapturedStderr();
  for (const Refusal& r : refusals) {
    EXPECT_EQ(r.result, -1) << r.name;
    EXPECT_NE(lines.find(std::string("ERROR (") + r.name + "): dimension mismatch\n"),
              std::string::npos);
  }

  // Reshape keeps the element count.
  MatrixPtr row = Make(1, 4, 9.0);
  // A is 2 x 2 and row is 1 x 4, so both have 4 elements and A takes over the 9s; wrong has 6 and
  // is refused.
  ASSERT_EQ(matrix_reshape(A.get(), row.get()), 0);
  EXPECT_EQ(A->data[3], 9.0);
  CaptureStderr();
  EXPECT_EQ(matrix_reshape(A.get(), wrong.get()), -1);
  EXPECT_EQ(GetCapturedStderr(), "ERROR (matrix_reshape): number of elements cannot change!\n");
}

TEST(MatrixTest, ReductionsCheckTheirOutputShapeAndParameter) {
  // The second argument of the reductions selects the direction: 0 reduces everything to 1 x 1, 1
  // runs down the columns (1 x 3), 2 runs along the rows (2 x 1). A cumulative sum keeps the full
  // shape.
  MatrixPtr A = Make(2, 3, 1.0), one = Make(1, 1, 0.0), perColumn = Make(1, 3, 0.0),
            perRow = Make(2, 1, 0.0), same = Make(2, 3, 0.0);
  ASSERT_EQ(matrix_sum(A.get(), 0, one.get()), 0);
  EXPECT_EQ(one->data[0], 6.0);
  ASSERT_EQ(matrix_sum(A.get(), 1, perColumn.get()), 0);
  EXPECT_EQ(perColumn->data[2], 2.0);
  ASSERT_EQ(matrix_max(A.get(), 2, perRow.get()), 0);
  ASSERT_EQ(matrix_cumsum(A.get(), 2, same.get()), 0);
  // Index 2 is the end of the first row: 1 + 1 + 1 = 3.
  EXPECT_EQ(same->data[2], 3.0);
  CaptureStderr();
  EXPECT_EQ(matrix_sum(A.get(), 1, perRow.get()), -1);
  EXPECT_EQ(matrix_max(A.get(), 0, one.get()), -1);
  // k 0 passes the size check of a 1 x 1 result, then the kernel refuses it.
  EXPECT_EQ(matrix_cumsum(A.get(), 0, one.get()), -1);
  // The whole text is compared, so the messages must come in the order of the calls. The last one
  // carries the kernel's name, mat_cumsum, not the wrapper's.
  EXPECT_EQ(GetCapturedStderr(),
            "ERROR (matrix_sum): dimension mismatch\n"
            "ERROR (matrix_max): invalid parameter, k = 0\n"
            "ERROR (mat_cumsum): invalid parameter, k = 0\n");
}

}  // namespace
}  // namespace orvo::vision
