#!/usr/bin/python3
"""Readers of the camera view payloads written apart from the program, for its payload tests.

  view_payload_reader.py raw PAYLOAD OUT    the raw view: u32 width, u32 height (little-endian),
                                            then `height` rows of 16-bit little-endian pixels
                                            (top bit unused, 5 bits each of red, green, blue),
                                            each row padded to 4 bytes, bottom row first
  view_payload_reader.py jpeg PAYLOAD OUT   the JPEG view, decoded by Pillow

OUT gets the decoded view as a PNG file (written by Pillow); a raw view's 5-bit values are
widened to 8 bits by repeating their top bits. Exit status 1 with a message for a payload that
does not hold a whole view.
"""
import io
import struct
import sys
from pathlib import Path

from PIL import Image


def read_raw(data):
    if len(data) < 8:
        raise ValueError("no size")
    width, height = struct.unpack_from("<II", data, 0)
    row_bytes = (width * 2 + 3) // 4 * 4
    if width == 0 or height == 0 or len(data) - 8 < row_bytes * height:
        raise ValueError("size %d x %d does not fit %d bytes" % (width, height, len(data)))
    widen = [(v << 3) | (v >> 2) for v in range(32)]
    rows = []
    for stored in range(height):
        start = 8 + stored * row_bytes
        pixels = struct.unpack_from("<%dH" % width, data, start)
        row = bytearray()
        for p in pixels:
            row += bytes((widen[(p >> 10) & 31], widen[(p >> 5) & 31], widen[p & 31]))
        rows.append(bytes(row))
    rows.reverse()  # stored bottom row first
    return width, height, b"".join(rows)


def read_jpeg(data):
    with Image.open(io.BytesIO(data)) as image:
        if image.format != "JPEG":
            raise ValueError("not a JPEG file")
        rgb = image.convert("RGB")
        return rgb.width, rgb.height, rgb.tobytes()


def main(argv):
    if len(argv) != 4 or argv[1] not in ("raw", "jpeg"):
        print(__doc__, file=sys.stderr)
        return 2
    data = Path(argv[2]).read_bytes()
    try:
        width, height, rgb = (read_raw if argv[1] == "raw" else read_jpeg)(data)
    except (ValueError, OSError, struct.error) as error:
        print("unreadable view: %s" % error, file=sys.stderr)
        return 1
    Image.frombytes("RGB", (width, height), rgb).save(argv[3], "PNG")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
