// The camera view payloads as a controlling PC's reader written apart from this program sees
// them: the raw view read by a Python reader of the documented layout, the JPEG view decoded by
// Pillow, each compared with the frame as sent (the frame stretched to the view's size).
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/camera/camera_view_payload.h"
#include "app/camera/tests/camera_fixture.h"
#include "app/remote_packet_types.h"
#include "app/tests/recording_packet_sink.h"
#include "platform/tests/temp_dir.h"

namespace orvo::app {
namespace {

constexpr const char* kPython = "/usr/bin/python3";

// The Python reader's picture of a payload; nullopt when it refused the payload.
std::optional<testsupport::RgbPixels> ReadWithPython(const char* kind, const std::vector<std::uint8_t>& payload,
                                                     const platform::testing::TempDir& dir) {
  const std::string in = dir.File(std::string(kind) + ".payload"), out = dir.File(std::string(kind) + ".png");
  std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(payload.data()),
                                            static_cast<std::streamsize>(payload.size()));
  const std::string command =
      std::string(kPython) + " " + VIEW_PAYLOAD_READER + " " + kind + " " + in + " " + out + " >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return std::nullopt;
  return testsupport::LoadRgb(out);
}

// Peak signal-to-noise ratio [dB] of a picture against the frame (all three channels).
double Psnr(const testsupport::RgbPixels& picture, const CDib24Bitmap& frame) {
  double squares = 0.0;
  for (int y = 0; y < frame.Height(); ++y) {
    const std::uint8_t* bgr = frame.TopRow(y);
    const std::uint8_t* rgb = picture.rgb.data() + static_cast<std::size_t>(y) * picture.width * 3;
    for (int x = 0; x < frame.Width(); ++x) {
      for (int c = 0; c < 3; ++c) {
        const double d = static_cast<double>(rgb[3 * x + c]) - bgr[3 * x + 2 - c];
        squares += d * d;
      }
    }
  }
  const double mse = squares / (3.0 * frame.Width() * frame.Height());
  return mse == 0.0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

TEST(ViewPayloadReaderTest, ControllerSideReadersSeeTheFrameAsSent) {
  const CDib24Bitmap frame = testing::LoadFrame("images/graf1.png");  // 800 x 640, colour
  ASSERT_EQ(frame.Width(), 800);
  struct Case {
    bool jpeg;
    int quality;
    ViewSize view;
    double minPsnr;
  };
  // Odd sizes pad the raw rows. Measured on this detailed picture: raw (5 bits per channel)
  // 38.3 and 38.4 dB, JPEG 31.4 dB at quality 85 and 25.0 dB at quality 50 and 161 x 121; a
  // swapped channel or a flipped row order falls far below these.
  for (const Case& c : {Case{false, 0, {320, 240}, 36.0}, Case{false, 0, {161, 121}, 36.0},
                        Case{true, 85, {320, 240}, 29.0}, Case{true, 50, {161, 121}, 23.0}}) {
    SCOPED_TRACE(::testing::Message() << (c.jpeg ? "JPEG " : "raw ") << c.view.width << " x " << c.view.height);
    testing::RecordingPacketSink sink;
    CameraSettings set;
    set.jpegCompress = c.jpeg ? 1 : 0;
    set.jpegQuality = c.quality;
    ASSERT_TRUE(SendCameraView(sink, kVisionCamera, frame, set, c.view));
    ASSERT_EQ(sink.packets.size(), 1u);
    EXPECT_EQ(sink.packets[0].type, c.jpeg ? RP_VIEW_JPEG : RP_VIEW_RAW);

    platform::testing::TempDir dir;
    const auto picture = ReadWithPython(c.jpeg ? "jpeg" : "raw", sink.packets[0].data, dir);
    ASSERT_TRUE(picture.has_value());
    ASSERT_EQ(picture->width, c.view.width);
    ASSERT_EQ(picture->height, c.view.height);
    const CDib24Bitmap sent = StretchFrame(frame, c.view.width, c.view.height);
    const double psnr = Psnr(*picture, sent);
    EXPECT_GT(psnr, c.minPsnr);
    if (!c.jpeg) {
      // The raw view carries each channel's top five bits exactly, in place.
      int wrong = 0;
      for (int y = 0; y < sent.Height(); ++y) {
        for (int x = 0; x < sent.Width(); ++x) {
          for (int ch = 0; ch < 3; ++ch) {
            const std::uint8_t read = picture->rgb[(static_cast<std::size_t>(y) * sent.Width() + x) * 3 + ch];
            wrong += (read >> 3) != (sent.TopRow(y)[3 * x + 2 - ch] >> 3);
          }
        }
      }
      EXPECT_EQ(wrong, 0);
    }
    // This program's own decoding agrees with the other reader.
    std::string error;
    const auto view = DecodeRemoteCameraView(sink.packets[0].View(), &error);
    ASSERT_TRUE(view.has_value()) << error;
    EXPECT_GT(Psnr(*picture, view->frame), c.jpeg ? 40.0 : 98.0);
  }
}

TEST(ViewPayloadReaderTest, TheOtherReaderRefusesWhatThisProgramRefuses) {
  CDib24Bitmap frame(16, 8);
  const std::vector<std::uint8_t> raw = RawViewPayload(frame, 16, 8);
  platform::testing::TempDir dir;
  EXPECT_TRUE(ReadWithPython("raw", raw, dir).has_value());
  EXPECT_FALSE(ReadWithPython("raw", {raw.begin(), raw.end() - 1}, dir).has_value());
  std::vector<std::uint8_t> jpeg;
  ASSERT_TRUE(EncodeJpegView(frame, 80, 0, jpeg));
  EXPECT_TRUE(ReadWithPython("jpeg", jpeg, dir).has_value());
  EXPECT_FALSE(ReadWithPython("jpeg", {jpeg.begin(), jpeg.begin() + static_cast<long>(jpeg.size() / 3)}, dir)
                   .has_value());
}

}  // namespace
}  // namespace orvo::app
