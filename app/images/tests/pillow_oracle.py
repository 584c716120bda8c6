#!/usr/bin/python3
"""Test oracle for the image file layer, built on Pillow.

  pillow_oracle.py make DIR      writes image files of every supported kind into DIR, and for
                                 each file F the pixels Pillow decodes from it as F.rgb
  pillow_oracle.py decode F OUT  writes the pixels Pillow decodes from F as OUT

A .rgb file is the text "width height\n" followed by the RGB bytes, top row first.
Files Pillow cannot write are put together byte by byte here (4-bit, 16-bit and run-length
BMP, 16-bit PNG and TIFF); Pillow still decodes them for the expected pixels.
"""
import struct
import sys
import zlib
from pathlib import Path

from PIL import Image

W, H = 37, 23  # odd sizes exercise row padding


def base_image():
    im = Image.new("RGB", (W, H))
    px = im.load()
    for y in range(H):
        for x in range(W):
            px[x, y] = ((x * 7 + y * 3) % 256, (x * y * 5 + 17) % 256, (255 - x * 6 + y * 11) % 256)
    return im


def dump(im, out):
    if im.mode == "I;16":
        raw = im.tobytes("raw", "I;16")
        vals = struct.unpack("<%dH" % (len(raw) // 2), raw)
        grey = bytes(v >> 8 for v in vals)  # the high byte, as Pillow keeps of 16-bit RGB
        data = b"".join(bytes((g, g, g)) for g in grey)
    else:
        data = im.convert("RGB").tobytes()
    Path(out).write_bytes(b"%d %d\n" % im.size + data)


def bmp(path, bpp, rows, palette=b"", compression=0, masks=b"", top_down=False, size=(W, H), core=False):
    """rows: the pixel data exactly as stored after the palette."""
    w, h = size
    if core:
        info = struct.pack("<IHHHH", 12, w, h, 1, bpp)
    else:
        info = struct.pack("<IiiHHIIiiII", 40, w, -h if top_down else h, 1, bpp, compression,
                           len(rows), 2835, 2835, 0, 0)
    offset = 14 + len(info) + len(masks) + len(palette)
    head = b"BM" + struct.pack("<IHHI", offset + len(rows), 0, 0, offset)
    Path(path).write_bytes(head + info + masks + palette + rows)


def pad4(row):
    return row + b"\0" * (-len(row) % 4)


def palette16():
    return [((i * 16) % 256, (255 - i * 15) % 256, (i * 40) % 256) for i in range(16)]


def indexed(x, y, n):
    return (x * 3 + y * 5) % n


def make_bmps(d):
    base = base_image()
    base.save(d / "rgb24.bmp")
    base.quantize(200).save(d / "pal8.bmp")
    base.convert("1").save(d / "mono1.bmp")
    base.convert("RGBA").save(d / "rgba32.bmp")
    pal = palette16()
    pal_bytes = b"".join(bytes((b, g, r, 0)) for r, g, b in pal)
    # 4-bit plain, bottom-up
    rows = b""
    for y in range(H):
        row = bytearray()
        for x in range(0, W, 2):
            hi = indexed(x, y, 16)
            lo = indexed(x + 1, y, 16) if x + 1 < W else 0
            row.append(hi << 4 | lo)
        rows += pad4(bytes(row))
    bmp(d / "pal4.bmp", 4, rows, pal_bytes)
    # 8-bit run-length: runs, a literal run, end of line and end of picture (Pillow 9.4 misreads
    # the move escape and odd 4-bit literal runs; the tests check those by hand)
    pal256 = b"".join(bytes((i, 255 - i, (i * 7) % 256, 0)) for i in range(256))
    rle8 = bytearray()
    for y in range(H):
        rle8 += bytes((10, y * 9 % 256))
        lit = bytes((x * 11 + y) % 256 for x in range(7))
        rle8 += bytes((0, 7)) + lit + b"\0"
        rle8 += bytes((W - 17, 200 + y % 50))
        rle8 += bytes((0, 0))
    rle8 += bytes((0, 1))
    bmp(d / "rle8.bmp", 8, bytes(rle8), pal256, compression=1)
    # 4-bit run-length
    rle4 = bytearray()
    for y in range(H):
        rle4 += bytes((9, (y % 16) << 4 | ((y + 3) % 16)))
        rle4 += bytes((0, 6)) + bytes(((1 << 4) | 2, (3 << 4) | 4, (5 << 4) | 6)) + b"\0"
        rle4 += bytes((W - 15, 0x7A))
        rle4 += bytes((0, 0))
    rle4 += bytes((0, 1))
    bmp(d / "rle4.bmp", 4, bytes(rle4), pal_bytes, compression=2)
    # 16-bit 5-5-5 and 5-6-5 bit fields
    px = base.load()
    rows555 = b""
    rows565 = b""
    for y in range(H - 1, -1, -1):
        r555 = b""
        r565 = b""
        for x in range(W):
            r, g, b = px[x, y]
            r555 += struct.pack("<H", (r >> 3) << 10 | (g >> 3) << 5 | b >> 3)
            r565 += struct.pack("<H", (r >> 3) << 11 | (g >> 2) << 5 | b >> 3)
        rows555 += pad4(r555)
        rows565 += pad4(r565)
    bmp(d / "rgb555.bmp", 16, rows555)
    bmp(d / "rgb565.bmp", 16, rows565, compression=3, masks=struct.pack("<III", 0xF800, 0x07E0, 0x001F))
    # 24-bit top-down, and the core header
    rows_td = b""
    rows_bu = []
    for y in range(H):
        rows_bu.append(pad4(b"".join(bytes((px[x, y][2], px[x, y][1], px[x, y][0])) for x in range(W))))
    bmp(d / "topdown24.bmp", 24, b"".join(rows_bu), top_down=True)
    bmp(d / "core24.bmp", 24, b"".join(reversed(rows_bu)), core=True)


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def make_pngs(d):
    base = base_image()
    base.save(d / "rgb.png")
    base.convert("RGBA").save(d / "rgba.png")
    base.quantize(64).save(d / "pal.png")
    base.convert("L").save(d / "grey.png")
    base.convert("1").save(d / "mono.png")
    # 16-bit RGB, by hand
    px = base.load()
    raw = b""
    for y in range(H):
        raw += b"\0" + b"".join(struct.pack(">HHH", *(c * 256 + (x * 7) % 256 for c in px[x, y])) for x in range(W))
    ihdr = struct.pack(">IIBBBBB", W, H, 16, 2, 0, 0, 0)
    data = b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", ihdr) + png_chunk(b"IDAT", zlib.compress(raw)) + png_chunk(b"IEND", b"")
    (d / "rgb16.png").write_bytes(data)


def make_jpegs(d):
    base = base_image()
    base.save(d / "rgb.jpg", quality=90)
    base.convert("L").save(d / "grey.jpg", quality=85)
    base.save(d / "progressive.jpg", quality=80, progressive=True)


def tiff_rgb16(path):
    """A baseline uncompressed 16-bit RGB TIFF."""
    px = base_image().load()
    pixels = b"".join(struct.pack("<HHH", *(c * 256 + (x * 3) % 256 for c in px[x, y])) for y in range(H) for x in range(W))
    entries = []
    data_offset = 8
    bps_offset = data_offset + len(pixels)
    ifd_offset = bps_offset + 6
    def entry(tag, kind, count, value):
        entries.append(struct.pack("<HHII", tag, kind, count, value))
    entry(256, 4, 1, W)
    entry(257, 4, 1, H)
    entry(258, 3, 3, bps_offset)
    entry(259, 3, 1, 1)
    entry(262, 3, 1, 2)
    entry(273, 4, 1, data_offset)
    entry(277, 3, 1, 3)
    entry(278, 4, 1, H)
    entry(279, 4, 1, len(pixels))
    ifd = struct.pack("<H", len(entries)) + b"".join(entries) + struct.pack("<I", 0)
    head = b"II*\0" + struct.pack("<I", ifd_offset)
    Path(path).write_bytes(head + pixels + struct.pack("<HHH", 16, 16, 16) + ifd)


def make_tiffs(d):
    base = base_image()
    base.save(d / "rgb.tif")
    base.save(d / "lzw.tif", compression="tiff_lzw")
    base.save(d / "deflate.tif", compression="tiff_adobe_deflate")
    base.quantize(100).save(d / "pal.tif")
    base.convert("L").save(d / "grey.tif")
    grey16 = Image.new("I;16", (W, H))
    grey16.putdata([(x * 1700 + y * 900) % 65536 for y in range(H) for x in range(W)])
    grey16.save(d / "grey16.tif")
    second = base.transpose(Image.Transpose.FLIP_LEFT_RIGHT)
    base.save(d / "pages.tif", save_all=True, append_images=[second])
    tiff_rgb16(d / "rgb16.tif")


def make_gifs(d):
    base = base_image().quantize(128)
    base.save(d / "plain.gif", interlace=False)
    base.save(d / "interlaced.gif", interlace=True)


def make(d):
    d = Path(d)
    d.mkdir(parents=True, exist_ok=True)
    make_bmps(d)
    make_pngs(d)
    make_jpegs(d)
    make_tiffs(d)
    make_gifs(d)
    for f in sorted(d.iterdir()):
        if f.suffix == ".rgb":
            continue
        with Image.open(f) as im:
            im.load()
            dump(im, str(f) + ".rgb")


def main():
    if sys.argv[1] == "make":
        make(sys.argv[2])
    elif sys.argv[1] == "decode":
        with Image.open(sys.argv[2]) as im:
            im.load()
            dump(im, sys.argv[3])
    else:
        sys.exit("unknown command")


if __name__ == "__main__":
    main()
