// The two image payloads of the remote-control packets (tagged and named) on any bytes. A
// payload that is refused leaves the image as it was; one that is taken gives back, built
// again from the image and its tag or name, exactly the bytes received.
//
// Input: a byte of choices (bit 0: the named payload, else the tagged one), then the payload.

#include <cstdint>
#include <string>
#include <vector>

#include "app/images/dib24_bitmap.h"
#include "fuzz/support/fuzz_input.h"

using orvo::app::CDib24Bitmap;
using orvo::app::PacketView;
using orvo::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  orvo::fuzz::FuzzInput input(data, size);
  const bool named = (input.Byte() & 1) != 0;
  const auto payload = input.Rest();
  const PacketView packet{7, payload};

  // The image a payload replaces: 3 x 2 pixels with bytes that differ.
  CDib24Bitmap image(3, 2);
  for (int i = 0; i < image.RowBytes() * image.Height(); ++i) image.Bits()[i] = static_cast<std::uint8_t>(i + 1);
  const CDib24Bitmap before = image;

  std::vector<std::uint8_t> rebuilt;
  bool taken = false;
  if (named) {
    std::string name = "unchanged";
    taken = image.ParseNamed(packet, &name);
    if (taken) rebuilt = image.NamedPayload(name);
  } else {
    std::uint32_t tag = 0;
    taken = image.ParseTagged(packet, &tag);
    if (taken) rebuilt = image.TaggedPayload(tag);
  }
  if (!taken) {
    Check(image == before, "a refused payload leaves the image as it was");
    return 0;
  }
  if (image.Width() > 0 && image.Height() > 0) {
    Check(rebuilt == std::vector<std::uint8_t>(payload.begin(), payload.end()),
          "a payload taken is built again with the same bytes");
  }
  return 0;
}
