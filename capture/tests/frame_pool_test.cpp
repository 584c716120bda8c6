// Frames whose buffers are recycled: their planes fit the buffer, rows are aligned, and a buffer
// comes back only once no frame holds it.

#include <gtest/gtest.h>

#include <memory>

#include "capture/frame_pool.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace vidgrab {
namespace {

TEST(FramePool, PlanesFitTheirBufferWithAlignedRows) {
  struct Case {
    int width, height;
    AVPixelFormat format;
  } cases[] = {{640, 480, AV_PIX_FMT_YUV420P}, {161, 121, AV_PIX_FMT_BGR24}, {162, 120, AV_PIX_FMT_YUYV422},
               {1, 1, AV_PIX_FMT_RGB24}, {320, 240, AV_PIX_FMT_YUV422P}};
  FramePool pool;
  for (const Case& c : cases) {
    SCOPED_TRACE(av_get_pix_fmt_name(c.format));
    const FramePtr frame = pool.get(c.width, c.height, c.format);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->width, c.width);
    EXPECT_EQ(frame->height, c.height);
    EXPECT_EQ(frame->format, c.format);
    EXPECT_TRUE(av_frame_is_writable(frame.get()));
    const AVPixFmtDescriptor* layout = av_pix_fmt_desc_get(c.format);
    const uint8_t* end = frame->buf[0]->data + frame->buf[0]->size;
    for (int plane = 0; plane < 4 && frame->data[plane]; ++plane) {
      const int rows = plane == 1 || plane == 2 ? AV_CEIL_RSHIFT(c.height, layout->log2_chroma_h) : c.height;
      EXPECT_EQ(reinterpret_cast<uintptr_t>(frame->data[plane]) % 64, 0u) << plane;
      EXPECT_EQ(frame->linesize[plane] % 64, 0) << plane;
      EXPECT_GE(frame->data[plane], frame->buf[0]->data);
      EXPECT_LE(frame->data[plane] + int64_t(frame->linesize[plane]) * rows, end) << plane;
    }
  }
}

TEST(FramePool, ABufferComesBackOnlyWhenNoFrameHoldsIt) {
  FramePool pool;
  FramePtr first = pool.get(320, 240, AV_PIX_FMT_YUV420P);
  ASSERT_TRUE(first);
  const uint8_t* firstPixels = first->data[0];
  // A reference kept elsewhere (as an encoder keeps its reference picture) holds the buffer.
  FramePtr kept(av_frame_clone(first.get()));
  first.reset();
  FramePtr second = pool.get(320, 240, AV_PIX_FMT_YUV420P);
  ASSERT_TRUE(second);
  EXPECT_NE(second->data[0], firstPixels);
  kept.reset();
  second.reset();
  FramePtr third = pool.get(320, 240, AV_PIX_FMT_YUV420P);
  FramePtr fourth = pool.get(320, 240, AV_PIX_FMT_YUV420P);
  EXPECT_TRUE(third->data[0] == firstPixels || fourth->data[0] == firstPixels);
  // Frames may outlive their pool.
  auto shortLived = std::make_unique<FramePool>();
  FramePtr survivor = shortLived->get(64, 48, AV_PIX_FMT_BGR24);
  shortLived.reset();
  survivor->data[0][0] = 1;
}

}  // namespace
}  // namespace vidgrab
