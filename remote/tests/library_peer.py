#!/usr/bin/env python3
"""Peers of the object-library exchange, written from the protocol's description alone.

A packet is a u32 type, a u32 length and that many data bytes, little-endian. Texts end with a
NUL. A file packet is u32 time low, u32 time high, u32 size, the name with its NUL, 3 zero
bytes, then the contents. A named picture is the name with its NUL, u32 width, u32 height and
the rows bottom-up, 3 bytes a pixel (B, G, R), each row padded to 4 bytes; a tagged picture has
a u32 tag in place of the name.

  library_peer.py robot CONFIG.json
      plays a robot for a controlling PC: prints the port it listens on, then serves one
      listing per session of the configuration and answers thumbnail requests. Prints what it
      was asked for ("THUMB <request>") and "SESSION <n>" lines.
  library_peer.py add-snapshot PORT DIGEST
      plays a controlling PC that adds an object from the robot's camera: it logs in (trying
      again while nothing listens), takes the listing, asks for object snapshots until one
      comes, asks for a colour snapshot (a colour button's) which must come as a tagged picture
      of the same size, has the object snapshot saved as objects\\Remote.bmp, sends the index
      with the new object and waits until the robot lists it again (after training it).
  library_peer.py controller PORT DIGEST PICTURE_NAME PICTURE_FILE PROGRAM_FOLDER
      plays a controlling PC against a robot: thumbnails, snapshot save results, an index
      that names a foreign file.

Exits 0 when every check held; prints one line per failed check.
"""

import json
import os
import re
import socket
import struct
import sys
import time

from remote_peer import connect, packet, read_packet

LOGIN, ACCEPTED, LOGOUT, KEEPALIVE = 0, 3, 4, 5
LIBRARY_GUID, LIBRARY_INDEX, LIBRARY_INDEX_UPDATE, LIBRARY_INDEX_ADD = 28, 29, 30, 32
LIBRARY_IMAGE_INFO, LIBRARY_END, THUMBNAIL_REQUEST, THUMBNAIL = 33, 34, 35, 36
IMAGE_REQUEST, IMAGE, OBJECT_SNAPSHOT_REQUEST, OBJECT_SNAPSHOT, OBJECT_SNAPSHOT_FAILED = 37, 38, 39, 40, 41
SAVE_SNAPSHOT, SAVE_SNAPSHOT_RESULT, SETTINGS_CANCEL, LOG_LINE = 42, 43, 54, 57
COLOR_SNAPSHOT_REQUEST, COLOR_SNAPSHOT, COLOR_SNAPSHOT_FAILED = 24, 25, 26

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAILED: " + what, flush=True)


def text(value):
    return value.encode("latin-1") + b"\0"


def read_until(sock, kinds):
    """The next packet of one of `kinds`, skipping views, states and log lines."""
    while True:
        got = read_packet(sock)
        if got is None or got[0] in kinds:
            return got


def row_bytes(width):
    return (width * 3 + 3) & ~3


def solid_pixels(width, height, bgr):
    row = bytes(bgr) * width
    row += b"\0" * (row_bytes(width) - len(row))
    return row * height


def file_packet(name, contents, time, size=None):
    size = len(contents) if size is None else size
    return struct.pack("<III", time & 0xFFFFFFFF, time >> 32, size) + text(name) + b"\0\0\0" + contents


def robot(config_path):
    with open(config_path) as f:
        config = json.load(f)
    server = socket.socket()
    server.bind(("127.0.0.1", 0))
    server.listen(1)
    print(server.getsockname()[1], flush=True)
    server.settimeout(60)
    for number, session in enumerate(config["sessions"]):
        sock, _ = server.accept()
        sock.settimeout(60)
        check(read_packet(sock)[0] == LOGIN, "login first")
        sock.sendall(packet(ACCEPTED))
        out = packet(LIBRARY_GUID, text(session["guid"]))
        if session["index"] is not None:
            out += packet(LIBRARY_INDEX, file_packet("objects\\orvolib.ini", session["index"].encode("latin-1"), 1))
        for picture in session["pictures"]:
            out += packet(LIBRARY_IMAGE_INFO, file_packet(picture["name"], b"", picture["time"], picture["size"]))
        for kind, hex_data in session.get("raw", []):
            out += packet(kind, bytes.fromhex(hex_data))
        out += packet(LIBRARY_END) + packet(LOG_LINE, text("listing sent %d" % number))
        sock.sendall(out)
        print("SESSION %d" % number, flush=True)
        pictures = {p["name"]: p for p in session["pictures"]}
        while True:
            got = read_packet(sock)
            if got is None:
                break
            kind, data = got
            if kind == THUMBNAIL_REQUEST:
                request = data.split(b"\0")[0].decode("latin-1")
                print("THUMB " + request.replace("\n", "\\n"), flush=True)
                width, height, name = request.split(" ", 2)
                picture = pictures.get(name)
                if picture is not None and not picture.get("silent"):
                    width, height = int(width), int(height)
                    sock.sendall(packet(THUMBNAIL, text(name) + struct.pack("<II", width, height) +
                                        solid_pixels(width, height, picture["bgr"])))
            elif kind == SETTINGS_CANCEL:
                sock.sendall(packet(LOG_LINE, text("done %d" % number)))
        sock.close()
    print("END", flush=True)


def read_bmp(path):
    from PIL import Image
    return Image.open(path).convert("RGB")


def picture_from(data, named):
    """(name or tag, PIL image) of a picture payload."""
    from PIL import Image
    if named:
        end = data.index(b"\0")
        key, data = data[:end].decode("latin-1"), data[end + 1:]
    else:
        key, data = struct.unpack("<I", data[:4])[0], data[4:]
    width, height = struct.unpack("<II", data[:8])
    pixels = data[8:]
    check(len(pixels) == row_bytes(width) * height, "picture size matches its rows")
    rows = [pixels[y * row_bytes(width): y * row_bytes(width) + width * 3] for y in range(height)]
    raw = b"".join(reversed(rows))
    image = Image.frombytes("RGB", (width, height), raw, "raw", "BGR")
    return key, image


def mean_difference(a, b):
    pa, pb = a.tobytes(), b.tobytes()
    return sum(abs(x - y) for x, y in zip(pa, pb)) / max(1, len(pa))


def controller(port, digest, picture_name, picture_file, program_folder):
    sock = socket.create_connection(("127.0.0.1", port), timeout=60)
    sock.sendall(packet(LOGIN, b"20 " + digest.encode() + b"\0"))
    check(read_packet(sock)[0] == ACCEPTED, "login accepted")

    guid = read_until(sock, {LIBRARY_GUID})[1].split(b"\0")[0].decode()
    check(re.fullmatch(r"[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}", guid) is not None,
          "the library identity is a GUID: " + guid)
    index = read_until(sock, {LIBRARY_INDEX})[1]
    check(b"ImageLibrary" in index, "the index file comes whole")
    info = read_until(sock, {LIBRARY_IMAGE_INFO, LIBRARY_END})
    check(info[0] == LIBRARY_IMAGE_INFO and info[1][12:].split(b"\0")[0].decode() == picture_name,
          "one picture listed")
    check(read_until(sock, {LIBRARY_END}) is not None, "the listing ends")

    # Thumbnails: sizes outside 1..1024 are not answered; the image request behind shows it.
    for request in ("0 48 ", "2000 48 ", "64 0 ", "+64 48 ", "64 48x ", "1025 1 "):
        sock.sendall(packet(THUMBNAIL_REQUEST, text(request + picture_name)))
        sock.sendall(packet(IMAGE_REQUEST, text(picture_name)))
        got = read_until(sock, {THUMBNAIL, IMAGE})
        check(got is not None and got[0] == IMAGE, "thumbnail request %r is not answered" % request)
    original = read_bmp(picture_file)
    sock.sendall(packet(THUMBNAIL_REQUEST, text("64 48 " + picture_name)))
    got = read_until(sock, {THUMBNAIL})
    name, thumb = picture_from(got[1], True)
    check(name == picture_name and thumb.size == (64, 48), "thumbnail named and sized")
    from PIL import Image
    expected = original.resize((64, 48), Image.BOX)
    check(mean_difference(thumb, expected) < 6, "thumbnail close to a box resize: %.2f" % mean_difference(thumb, expected))
    sock.sendall(packet(IMAGE_REQUEST, text(picture_name)))
    _, full = picture_from(read_until(sock, {IMAGE})[1], True)
    check(full.tobytes() == original.tobytes(), "the full picture is the file's")

    # The object snapshot, then the save results.
    sock.sendall(packet(OBJECT_SNAPSHOT_REQUEST))
    tag, snapshot = picture_from(read_until(sock, {OBJECT_SNAPSHOT})[1], False)
    check(tag == 0, "snapshot tag 0")
    table = [
        ("photo.JPG", 1),
        ("a" * 256 + ".xyz", 4),
        (picture_name, 2),
        ("..\\x.bmp", 3),
        ("/tmp/orvo-snapshot-outside.bmp", 3),
        ("C:\\x.bmp", 3),
        ("snap.bmp", 0),
        ("snap.bmp", 2),
    ]
    for path, expected_result in table:
        sock.sendall(packet(SAVE_SNAPSHOT, text(path)))
        got = read_until(sock, {SAVE_SNAPSHOT_RESULT})
        result = struct.unpack("<I", got[1][:4])[0]
        check(result == expected_result, "save %r gives %d, expected %d" % (path[:40], result, expected_result))
    saved = read_bmp(os.path.join(program_folder, "snap.bmp"))
    check(saved.tobytes() == snapshot.tobytes(), "the saved snapshot is the snapshot")
    check(not os.path.exists("/tmp/orvo-snapshot-outside.bmp"), "nothing saved outside")

    # An index naming a file outside the program folder is refused; one naming the robot's
    # own picture is taken (and trains the new objects).
    foreign = ("[ImageLibrary]\r\nEntryCount=1\r\nNextID=2\r\nNewestFirst=1\r\n"
               "Entry0=Thief|/etc/ssl/private/key.bmp|0||0.000|centimeters|0|\r\n")
    sock.sendall(packet(LIBRARY_INDEX_UPDATE, file_packet("orvolib.ini", foreign.encode(), 1)))
    good = ("[ImageLibrary]\r\nEntryCount=2\r\nNextID=3\r\nNewestFirst=1\r\n"
            "Entry0=Snap|snap.bmp|0||0.000|centimeters|0|\r\n"
            "Entry1=Mine|%s|0||0.000|centimeters|0|\r\n" % picture_name)
    sock.sendall(packet(LIBRARY_INDEX_ADD, file_packet("orvolib.ini", good.encode(), 1)))
    sock.sendall(packet(LOGOUT))
    while read_packet(sock) is not None:
        pass


class LiveLink:
    """A link that sends keep-alives while it waits, so the robot never drops it as silent."""

    def __init__(self, sock):
        self.sock = sock
        self.buffer = b""
        sock.settimeout(0.5)

    def send(self, data):
        self.sock.sendall(data)

    def next(self, kinds, limit=120):
        """The next packet of one of `kinds` within `limit` seconds (others are dropped)."""
        waited = 0.0
        while waited < limit:
            while len(self.buffer) >= 8:
                kind, length = struct.unpack("<II", self.buffer[:8])
                if len(self.buffer) < 8 + length:
                    break
                data, self.buffer = self.buffer[8:8 + length], self.buffer[8 + length:]
                if kind in kinds:
                    return kind, data
            try:
                chunk = self.sock.recv(1 << 16)
                if not chunk:
                    return None
                self.buffer += chunk
            except socket.timeout:
                waited += 0.5
                self.sock.sendall(packet(KEEPALIVE))
        return None


def add_snapshot(port, digest):
    link = LiveLink(connect(port))
    link.send(packet(LOGIN, b"20 " + digest.encode() + b"\0"))
    check(link.next({ACCEPTED}) is not None, "login accepted")
    check(link.next({LIBRARY_END}) is not None, "the library is listed at login")
    for _ in range(120):
        link.send(packet(OBJECT_SNAPSHOT_REQUEST))
        got = link.next({OBJECT_SNAPSHOT, OBJECT_SNAPSHOT_FAILED})
        if got is None or got[0] == OBJECT_SNAPSHOT:
            break
        time.sleep(0.5)  # the camera is not running yet: ask again
    check(got is not None and got[0] == OBJECT_SNAPSHOT, "a snapshot comes")
    if got is not None:
        link.send(packet(COLOR_SNAPSHOT_REQUEST))
        colour = link.next({COLOR_SNAPSHOT, COLOR_SNAPSHOT_FAILED})
        check(colour is not None and colour[0] == COLOR_SNAPSHOT, "a colour snapshot comes")
        check(colour is not None and colour[1][:12] == got[1][:12] and len(colour[1]) == len(got[1]),
              "the colour snapshot is a tagged picture (tag 0) of the camera's size")
    link.send(packet(SAVE_SNAPSHOT, text("objects\\Remote.bmp")))
    got = link.next({SAVE_SNAPSHOT_RESULT})
    check(got is not None and struct.unpack("<I", got[1][:4])[0] == 0, "the snapshot is saved")
    index = ("[ImageLibrary]\r\nEntryCount=1\r\nNextID=2\r\nNewestFirst=1\r\n"
             "Entry0=Remote|objects\\Remote.bmp|0||300.000|Centimeters|0|Remote\r\n")
    link.send(packet(LIBRARY_INDEX_ADD, file_packet("orvolib.ini", index.encode(), 1)))
    listed = False
    while not listed:
        got = link.next({LIBRARY_IMAGE_INFO})
        if got is None:
            break
        listed = got[1][12:].split(b"\0")[0] == b"objects\\Remote.bmp"
    check(listed, "the robot lists the new object again")
    link.send(packet(LOGOUT))


def main():
    if sys.argv[1] == "robot":
        robot(sys.argv[2])
    elif sys.argv[1] == "add-snapshot":
        add_snapshot(int(sys.argv[2]), sys.argv[3])
    else:
        controller(int(sys.argv[2]), sys.argv[3], sys.argv[4], sys.argv[5], sys.argv[6])
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
