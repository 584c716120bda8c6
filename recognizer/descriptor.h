#pragma once
// The 128-byte keypoint descriptor: 4 x 4 spatial bins x 8 orientation bins of gradient
// magnitude, in the keypoint's own orientation t (the centre of its orientation bin).
//
// Each sample (i, j), -11 <= i, j <= 11, around the level position is rotated into the keypoint's
// frame, f = (j sin t + i cos t)/4 + 1.5 (row bin coordinate) and g = (j cos t - i sin t)/4 + 1.5
// (column bin coordinate); only samples with -1 < f, g < 4, inside 0 <= r < R-1, 0 <= c < C-1 and
// with a positive magnitude count. The sample's relative angle
//   bin * 0.17453292777777776 - 3.1415927 - 0.001 - t,  brought into [0, 2 pi],
// gives the orientation coordinate o = angle * 8 / (2 pi). The magnitude m is spread trilinearly
// over the two nearest bins in f, g (kept when 0..3) and o (circular), each of the up to eight
// cells receiving (m * wf * wg) * wo. Element index = (row bin * 4 + column bin) * 8 +
// orientation bin. The vector is scaled to unit length, elements above 0.2 are clamped (limits
// the weight of a few strong edges), scaled to unit length again, and each byte =
// min(255, floor(value * descriptorScale)). A vector with no samples stays zero.
//
// Orientations are bin centres, so the sample layout (which samples count and their spatial
// weights) and the orientation weights are tabulated once per orientation bin.

#include <cstdint>

#include "orientation.h"
#include "pyramid.h"

namespace orvo::recognizer {

void ComputeDescriptor(const PyramidLevel& level, int row, int col, int orientationBin,
                       double descriptorScale, std::uint8_t out[128]);

// How the raw values are summed: every kernel gives the same bits; the vector ones need the
// processor's support (DescriptorKernelAvailable). ComputeDescriptor takes the best available.
enum class DescriptorKernel { Portable, Avx2, Avx512 };

bool DescriptorKernelAvailable(DescriptorKernel kernel);

// The 128 raw values, before QuantizeDescriptor.
void AccumulateDescriptor(const PyramidLevel& level, int row, int col, int orientationBin,
                          DescriptorKernel kernel, double values[128]);

// The last step alone: normalise, clamp, normalise and quantise 128 raw values (with the best
// available kernel, or the one named).
void QuantizeDescriptor(double values[128], double descriptorScale, std::uint8_t out[128]);
void QuantizeDescriptor(double values[128], double descriptorScale, DescriptorKernel kernel,
                        std::uint8_t out[128]);

}  // namespace orvo::recognizer
