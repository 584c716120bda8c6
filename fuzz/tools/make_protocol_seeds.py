#!/usr/bin/env python3
"""Writes the seed inputs of the two network targets into fuzz/corpus/ from the protocol tests:

  remote_packet  the packets of remote/tests/remote_peer.py (its login table, the faulty and the
                 running controller) and the rows of the robot's dispatcher test
                 (remote/tests/remote_control_test.cpp), built with the peer's own packet
                 function; layout: a choice byte (bit 0: the right login first), then the bytes
  api_line       the command lines of remote/tests/api_interface_test.cpp (its table of
                 commands and replies, and the lines its client sends), and the line
                 discipline's cases (a backspace, a carriage return, a NUL in a block, a line
                 over the bound); layout: a choice byte (bit 0: the right login first), a byte
                 for the splitter's block sizes, then the bytes

Run from the repository's top folder. The targets' password and digest are those of
api_line_fuzz.cpp and remote_packet_fuzz.cpp."""

import pathlib
import re
import struct
import sys

top = pathlib.Path(__file__).resolve().parents[2]
corpus = top / "fuzz" / "corpus"
sys.path.insert(0, str(top / "remote" / "tests"))
from remote_peer import packet  # noqa: E402  (the tests' own packet builder)

DIGEST = b"0123456789abcdef0123456789abcdef"  # remote_packet_fuzz.cpp
PASSWORD = b"sesame"                            # api_line_fuzz.cpp


def write(target, name, data):
    folder = corpus / target
    folder.mkdir(parents=True, exist_ok=True)
    (folder / name).write_bytes(data)


def text(value):
    return value + b"\0"


def file_packet(name, contents, size=None, stamp=0):
    size = len(contents) if size is None else size
    return struct.pack("<QI", stamp, size) + name + b"\0" + b"\0" * 3 + contents


# --- remote_packet ----------------------------------------------------------------------------

LOGIN, LOGOUT, KEEPALIVE, VIEW_JPEG, DRIVE, SPEECH, BEHAVIORS = 0, 4, 5, 7, 12, 13, 14
TRY_IT, RUN, STOP, COLOR_SNAPSHOT_REQUEST = 16, 17, 18, 24
LIBRARY_INDEX_UPDATE, LIBRARY_INDEX_DELETE, LIBRARY_INDEX_ADD, LIBRARY_IMAGE_INFO = 30, 31, 32, 33
THUMBNAIL_REQUEST, IMAGE_REQUEST, OBJECT_SNAPSHOT_REQUEST, SAVE_SNAPSHOT = 35, 37, 39, 42
SOUND_STATE, RECOGNITION_STATE, SETTINGS_REQUEST, COMPRESSORS_REQUEST, SETTING = 44, 45, 47, 48, 49
SETTINGS_END, SETTINGS_CANCEL, RESTART_SOUND, RESTART_CAMERAS, FEATURES_REQUEST = 53, 54, 55, 56, 58
VIEW_SIZE, PLAY = 61, 62


def u32(value):
    return struct.pack("<I", value)


# remote_peer.py controller: the login table, each on a link of its own.
logins = [b"20 " + DIGEST, b"20 " + b"0" * 32, b"020 " + DIGEST, b"21 x", b"20 " + b"y" * 36]
for number, login in enumerate(logins):
    write("remote_packet", "login-%d" % number, b"\0" + packet(LOGIN, text(login)))
write("remote_packet", "login-without-blank",
      b"\0" + packet(LOGIN, text(b"20" + DIGEST)) + packet(LOGIN, text(b"20 " + DIGEST)))
write("remote_packet", "login-41-bytes", b"\0" + packet(LOGIN, text(b"20 " + b"z" * 37)))
write("remote_packet", "not-a-login-first", b"\0" + packet(DRIVE, u32(4)) + packet(LOGIN, text(b"20 " + DIGEST)))
write("remote_packet", "huge-length", b"\1" + struct.pack("<II", DRIVE, 0xFFFFFFF0))

# remote_peer.py malformed and run.
write("remote_packet", "malformed", b"\1" + b"".join([
    packet(DRIVE, b"\x04\x00"),
    packet(TRY_IT, u32(96)),
    packet(BEHAVIORS, struct.pack("<QI", 0, 3) + b"abc"),
    packet(BEHAVIORS, struct.pack("<QI", 0, 0xFFFFFFF0) + b"x.rbt\0" + b"\0" * 3 + b"[Behaviors]"),
    packet(VIEW_SIZE, struct.pack("<II", 100000, 100000)),
    packet(SETTING, b"MotionLinearManual\0" + struct.pack("<i", 100000)),
    packet(SETTINGS_END),
    packet(RUN),
    packet(LOGOUT)]))
behaviour_file = b"[Behaviors]\r\nVersion=7\r\n[Behavior 1]\r\nName=Patrol\r\n"
write("remote_packet", "run", b"\1" + b"".join([
    packet(BEHAVIORS, file_packet(b"patrol.rbt", behaviour_file, stamp=(1767225600 + 11644473600) * 10000000)),
    packet(RUN), packet(DRIVE, u32(4)), packet(KEEPALIVE), packet(DRIVE, u32(0)), packet(LOGOUT)]))

# remote_control_test.cpp, the robot's dispatcher: one packet of each row.
write("remote_packet", "dispatcher-rows", b"\1" + b"".join([
    packet(DRIVE, u32(4)), packet(DRIVE, u32(0)), packet(DRIVE, b"\4\0"), packet(SPEECH, text(b"hello")),
    packet(TRY_IT, u32(5)), packet(RUN), packet(STOP), packet(SOUND_STATE, u32(0)),
    packet(RECOGNITION_STATE, u32(1)), packet(SETTINGS_REQUEST), packet(COMPRESSORS_REQUEST),
    packet(SETTING, b"CameraName\0" + text(b"cam")), packet(SETTING, b"EmailPassword\0" + text(b"*")),
    packet(SETTINGS_END), packet(SETTINGS_CANCEL), packet(RESTART_SOUND), packet(RESTART_CAMERAS),
    packet(FEATURES_REQUEST, u32(1)), packet(PLAY, text(b"beep.wav\nhello")), packet(PLAY, text(b"no newline")),
    packet(COLOR_SNAPSHOT_REQUEST), packet(OBJECT_SNAPSHOT_REQUEST), packet(VIEW_JPEG, b"\xff\xd8\xff\xd9")]))

# library_sync_test.cpp and library_peer.py: the index, thumbnail, image and snapshot requests.
index = b"[ImageLibrary]\r\nEntryCount=1\r\nNextID=2\r\nNewestFirst=1\r\nEntry0=Ball|objects\\a.bmp|1||0.000|centimeters|0|\r\n"
write("remote_packet", "library", b"\1" + b"".join([
    packet(LIBRARY_INDEX_UPDATE, file_packet(b"objects\\orvolib.ini", index)),
    packet(LIBRARY_INDEX_DELETE, file_packet(b"objects\\orvolib.ini", index, size=len(index) + 1)),
    packet(LIBRARY_INDEX_ADD, file_packet(b"objects\\orvolib.ini", index)),
    packet(LIBRARY_IMAGE_INFO, file_packet(b"objects\\a.bmp", b"", size=100)),
    packet(THUMBNAIL_REQUEST, text(b"64 48 objects\\a.bmp")), packet(THUMBNAIL_REQUEST, text(b"0 48 x")),
    packet(IMAGE_REQUEST, text(b"orvoObImg.bmp")), packet(SAVE_SNAPSHOT, text(b"snap.bmp")),
    packet(SAVE_SNAPSHOT, text(b"..\\x.bmp"))]))

# --- api_line ---------------------------------------------------------------------------------

source = (top / "remote" / "tests" / "api_interface_test.cpp").read_text()


def unescape(literal):
    return literal.encode().decode("unicode_escape").encode("latin-1")


def literals(pattern, body):
    return [unescape(m) for m in re.findall(pattern, body)]


def lines_seed(choice, blocks, lines):
    return bytes([choice, blocks]) + b"".join(line.replace(b"secret", PASSWORD) + b"\n" for line in lines)


# Each test's lines in the order it sends them; the table of commands after a login.
tests = re.split(r"\nTEST_F\(ApiInterfaceTest, ", source)[1:]
for test in tests:
    name = test[:test.index(")")]
    lines = literals(r'(?:Ask|CommandCase)\("((?:[^"\\]|\\.)*)"\)', test)
    lines += [l.rstrip(b"\n") for l in literals(r'client->Send\("((?:[^"\\]|\\.)*)"\)', test)]
    table = literals(r'\n\s*\{"((?:[^"\\]|\\.)*)",', test)
    if table:
        write("api_line", name + "-table", lines_seed(1, 0x90, table))
    if lines:
        write("api_line", name, lines_seed(0, 0x10, lines))

# The discipline's own cases (api_connection_test.cpp): a backspace and a carriage return, a NUL
# in a block, a line over the bound, and the refused passwords before the right one.
write("api_line", "backspace", b"\1\0mo\bove 3 feet\r\nposition\r\n")
write("api_line", "nul-in-block", b"\1\x08stop\0dropped\nposition\n")
write("api_line", "line-too-long", b"\1\xff" + b"m" * 20000 + b"\nstop\n")
write("api_line", "three-refusals", b"\0\0login wrong\nlogin worse\nlogin worst\nlogin " + PASSWORD + b"\nstop\n")
