#!/usr/bin/env python3
"""Peers of the remote-control protocol, written from the protocol's description alone.

A packet is a u32 type, a u32 length and that many data bytes, little-endian. A controller
logs in with the text "20 <digest>" and its NUL; the robot answers 3 (accepted), 1 (bad
password) or 2 (version mismatch), or nothing when the text has no blank.

  remote_peer.py controller PORT DIGEST PORT_WITHOUT_PASSWORD
      plays a controlling PC against a robot: the login table and oversized packets.
  remote_peer.py robot REPLY
      plays a robot: prints the port it listens on, takes one login and answers REPLY
      ("bad", "mismatch" or "accept-drop": accepts, then drops the link).
  remote_peer.py watch PORT DIGEST
      plays a controlling PC against a running robot program: logs in, asks for behaviour slot
      96 (refused with a log line), drives forward (with
      keep-alives, as the robot stops a driving robot whose controller falls silent) until the
      reported position moves, stops, and prints what it received, one item a line:
        size W H              the view size the robot announced
        view raw|jpeg W H C0 .. C7
                              the first view of each kind, decoded with Pillow: its size and,
                              as "R,G,B", the colour at the middle height of eight equal vertical
                              strips from left to right
        position X Y          each position report, centimetres
        log TEXT              each relayed log line
  remote_peer.py run PORT DIGEST BEHAVIOUR_FILE
      plays a controlling PC that hands the robot program a behaviour file and runs it, then
      falls silent: prints "completed" when the robot reports the run's end, "signal-lost idle"
      if the robot reports a lost signal while nothing moves, and "signal-lost drive" when it
      does so after a drive that no packet followed.
  remote_peer.py malformed PORT DIGEST
      plays a faulty controlling PC against a robot program: after its login a drive word of two
      bytes, behaviour slot 96, a behaviour file whose name has no NUL, one whose size wraps past
      the packet, a view size (a robot's packet) sent to the robot, two settings outside their
      pages' ranges and one within, saved; then a run, whose end ("completed") shows that the
      robot is still up and answering.

  remote_peer.py logout-drive PORT DIGEST
      plays a controlling PC that drives a robot program forward by hand (with keep-alives)
      until the reported position moves, then logs out and leaves at once: prints "logged-out".
  remote_peer.py leave-running PORT DIGEST BEHAVIOUR_FILE
      hands the robot program a behaviour file and runs it; once the robot relays that the run
      started ("started"), logs out and leaves. Then strangers come and go on the same port: one
      that connects and closes, one refused for a wrong password, one that waits half a second
      without a word; prints "strangers" after the last one.
  remote_peer.py leak PORT DIGEST
      logs in, asks for the settings and the compressors 40 times each and leaves at once; then
      connects again and reads for 3 seconds without a login, printing "before-login N" with
      the number of packets that came meanwhile, then logs in and prints "first T" with the type
      of the first packet that follows.

A file packet is: u64 last-write time (100 ns units since 1601-01-01), u32 size, the name with
its NUL, 3 zero bytes, then the file's bytes.

A view is either JPEG bytes or: u32 width, u32 height, then height rows bottom-up of 16-bit
pixels (5 bits each of red, green, blue from the high bits down), each row holding an even
number of pixels.

Exits 0 when every check held; prints one line per failed check.
"""

import socket
import struct
import sys
import time

LOGIN, BAD_PASSWORD, VERSION_MISMATCH, ACCEPTED, LOGOUT, KEEPALIVE = 0, 1, 2, 3, 4, 5
VIEW_RAW, VIEW_JPEG, DRIVE, POSITION, LOG_LINE, VIEW_SIZE = 6, 7, 12, 22, 57, 61
BEHAVIORS, TRY_IT, RUN, SIGNAL_LOST, BEHAVIORS_COMPLETED = 14, 16, 17, 19, 46
SETTINGS_REQUEST, COMPRESSORS_REQUEST, SETTING, SETTINGS_END = 47, 48, 49, 53
DRIVE_FORWARD = 4

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAILED: " + what, flush=True)


def packet(kind, data=b""):
    return struct.pack("<II", kind, len(data)) + data


def read_exactly(sock, size):
    data = b""
    while len(data) < size:
        chunk = sock.recv(size - len(data))
        if not chunk:
            return None
        data += chunk
    return data


def read_packet(sock):
    """(type, data), or None when the peer closed."""
    try:
        header = read_exactly(sock, 8)
        if header is None:
            return None
        kind, length = struct.unpack("<II", header)
        data = read_exactly(sock, length)
        return None if data is None else (kind, data)
    except (ConnectionResetError, socket.timeout):
        return None


def connect(port, wait=30):
    """A link to the robot; while it is between two hosts (or still starting) nothing listens,
    so try again for up to `wait` seconds."""
    deadline = time.monotonic() + wait
    while True:
        try:
            return socket.create_connection(("127.0.0.1", port), timeout=30)
        except ConnectionRefusedError:
            if time.monotonic() > deadline:
                raise
            time.sleep(0.02)


def login(port, text, wait=30):
    """Logs in with `text`; the first answer (or None) and the socket."""
    sock = connect(port, wait)
    sock.sendall(packet(LOGIN, text + b"\0"))
    return read_packet(sock), sock


def closes(sock):
    """True when the peer ends the link (after anything it still sends)."""
    try:
        while sock.recv(4096):
            pass
        return True
    except (ConnectionResetError, socket.timeout):
        return False


def controller(port, digest, open_port):
    digest = digest.encode()
    table = [
        ("right password", port, b"20 " + digest, ACCEPTED),
        ("wrong password", port, b"20 " + b"0" * 32, BAD_PASSWORD),
        ("no password stored", open_port, b"20 " + digest, BAD_PASSWORD),
        ("version 020", port, b"020 " + digest, VERSION_MISMATCH),
        ("version 21", port, b"21 x", VERSION_MISMATCH),
        ("40-byte login", port, b"20 " + b"y" * 36, BAD_PASSWORD),
    ]
    for what, target, text, expected in table:
        reply, sock = login(target, text)
        check(reply is not None and reply[0] == expected, "%s: answer %r" % (what, reply))
        if expected != ACCEPTED:
            check(closes(sock), "%s: the robot closes after its refusal" % what)
        sock.close()

    # No blank: no answer; the login that follows on the same link is the one answered.
    sock = connect(port)
    sock.sendall(packet(LOGIN, b"20" + digest + b"\0"))
    sock.sendall(packet(LOGIN, b"20 " + digest + b"\0"))
    reply = read_packet(sock)
    check(reply is not None and reply[0] == ACCEPTED, "no blank: no answer, then accepted (%r)" % (reply,))
    sock.close()

    # A 41-byte login header ends the link without an answer.
    sock = connect(port)
    sock.sendall(packet(LOGIN, b"20 " + b"z" * 37 + b"\0"))
    check(read_packet(sock) is None, "41-byte login: closed without an answer")
    sock.close()

    # After login: a length beyond the type's bound ends the link; the robot listens again.
    reply, sock = login(port, b"20 " + digest)
    check(reply is not None and reply[0] == ACCEPTED, "login before a huge length")
    sock.sendall(struct.pack("<II", DRIVE, 0xFFFFFFF0))
    check(closes(sock), "huge length: the link ends")
    sock.close()
    reply, sock = login(port, b"20 " + digest)
    check(reply is not None and reply[0] == ACCEPTED, "the robot stays up after a huge length")
    sock.sendall(packet(LOGOUT))
    sock.close()


def robot(reply):
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    print(listener.getsockname()[1], flush=True)
    sock, _ = listener.accept()
    sock.settimeout(30)
    first = read_packet(sock)
    check(first is not None and first[0] == LOGIN, "the controller's first packet is its login")
    if first is not None:
        text = first[1]
        check(text.endswith(b"\0") and text.startswith(b"20 "), "login text %r" % text)
    if reply == "bad":
        sock.sendall(packet(BAD_PASSWORD))
    elif reply == "mismatch":
        sock.sendall(packet(VERSION_MISMATCH))
    else:
        sock.sendall(packet(ACCEPTED))
        sock.close()
        return
    check(closes(sock), "the controller closes after a refusal")
    sock.close()
    listener.close()


def decode_view(kind, data):
    """The view as a Pillow image, or None when it does not decode."""
    import io
    from PIL import Image

    if kind == VIEW_JPEG:
        try:
            image = Image.open(io.BytesIO(data))
            image.load()
            return image.convert("RGB")
        except OSError:
            return None
    if len(data) < 8:
        return None
    width, height = struct.unpack("<II", data[:8])
    stride = ((width + 1) // 2 * 2) * 2
    if width == 0 or height == 0 or len(data) < 8 + stride * height:
        return None
    return Image.frombytes("RGB", (width, height), data[8:8 + stride * height], "raw", "BGR;15", stride, -1)


def strip_colours(image):
    width, height = image.size
    return ["%d,%d,%d" % image.getpixel(((2 * i + 1) * width // 16, height // 2)) for i in range(8)]


class PacketReader:
    """Packets from a socket read with a short timeout, whole ones only."""

    def __init__(self, sock):
        self.sock = sock
        self.buffer = b""
        self.closed = False

    def next(self):
        """(type, data); None when no whole packet came within the socket's timeout."""
        while True:
            if len(self.buffer) >= 8:
                kind, length = struct.unpack("<II", self.buffer[:8])
                if len(self.buffer) >= 8 + length:
                    data = self.buffer[8:8 + length]
                    self.buffer = self.buffer[8 + length:]
                    return kind, data
            try:
                chunk = self.sock.recv(1 << 16)
            except socket.timeout:
                return None
            except OSError:
                chunk = b""
            if not chunk:
                self.closed = True
                return None
            self.buffer += chunk


def logged_in(port, digest):
    """Logs in to a robot program; (socket, PacketReader), or (None, None) when refused."""
    # A program on a loaded machine with the sanitizers takes a while before it listens.
    reply, sock = login(port, b"20 " + digest.encode(), wait=150)
    check(reply is not None and reply[0] == ACCEPTED, "login: answer %r" % (reply,))
    if reply is None or reply[0] != ACCEPTED:
        return None, None
    sock.settimeout(0.2)
    return sock, PacketReader(sock)


def log_out(sock, reader):
    check(not reader.closed, "the robot kept the link")
    sock.settimeout(30)
    sock.sendall(packet(LOGOUT))
    sock.close()


def watch(port, digest):
    sock, reader = logged_in(port, digest)
    if sock is None:
        return
    # A request the robot refuses with a line in its log, which it relays.
    sock.sendall(packet(TRY_IT, struct.pack("<I", 96)))
    deadline = time.monotonic() + 120
    views = set()
    positions = []
    size = None
    driving = False
    stopped_at = None
    last_sent = 0.0
    start = None
    while time.monotonic() < deadline and not reader.closed:
        now = time.monotonic()
        if stopped_at is not None and now - stopped_at > 2:
            break
        if size is not None and views and positions and not driving and stopped_at is None:
            sock.sendall(packet(DRIVE, struct.pack("<I", DRIVE_FORWARD)))
            driving, last_sent, start = True, now, positions[-1]
        elif driving and now - last_sent > 0.3:
            sock.sendall(packet(KEEPALIVE))
            last_sent = now
        received = reader.next()
        if received is None:
            continue
        kind, data = received
        if kind == VIEW_SIZE and len(data) >= 8:
            size = struct.unpack("<II", data[:8])
            print("size %d %d" % size, flush=True)
        elif kind in (VIEW_RAW, VIEW_JPEG) and kind not in views:
            image = decode_view(kind, data)
            check(image is not None, "view of type %d decodes" % kind)
            if image is not None:
                views.add(kind)
                print("view %s %d %d %s" % ("raw" if kind == VIEW_RAW else "jpeg", image.size[0], image.size[1],
                                            " ".join(strip_colours(image))), flush=True)
        elif kind == POSITION and len(data) >= 16:
            positions.append(struct.unpack("<dd", data[:16]))
            print("position %.3f %.3f" % positions[-1], flush=True)
            if driving and abs(positions[-1][0] - start[0]) + abs(positions[-1][1] - start[1]) > 2:
                sock.sendall(packet(DRIVE, struct.pack("<I", 0)))
                driving, stopped_at = False, time.monotonic()
        elif kind == LOG_LINE:
            print("log " + data.split(b"\0", 1)[0].decode("utf-8", "replace"), flush=True)
    check(not reader.closed, "the robot kept the link")
    check(stopped_at is not None, "the position moved while driving")
    sock.settimeout(30)
    sock.sendall(packet(LOGOUT))
    sock.close()


def wait_for(reader, kind, seconds):
    """True when a packet of `kind` comes within `seconds`."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline and not reader.closed:
        received = reader.next()
        if received is not None and received[0] == kind:
            return True
    return False


def running(port, digest, path):
    """Logs in, hands the robot the behaviour file and runs it; (socket, PacketReader), or
    (None, None) when refused."""
    sock, reader = logged_in(port, digest)
    if sock is not None:
        send_behaviours(sock, path)
        sock.sendall(packet(RUN))
    return sock, reader


def run(port, digest, path):
    sock, reader = running(port, digest, path)
    if sock is None:
        return
    if wait_for(reader, BEHAVIORS_COMPLETED, 60):
        print("completed", flush=True)
    # Silent while nothing moves: the run's end disarmed the robot's watchdog.
    if wait_for(reader, SIGNAL_LOST, 4):
        print("signal-lost idle", flush=True)
    # A drive and then silence: the robot stops by itself.
    sock.sendall(packet(DRIVE, struct.pack("<I", DRIVE_FORWARD)))
    if wait_for(reader, SIGNAL_LOST, 60):
        print("signal-lost drive", flush=True)
    log_out(sock, reader)


def drive_until_moved(sock, reader):
    """Drives forward (with keep-alives) until a reported position moved; True when it did."""
    deadline = time.monotonic() + 120
    start = None
    last_sent = 0.0
    driving = False
    while time.monotonic() < deadline and not reader.closed:
        now = time.monotonic()
        if not driving and start is not None:
            sock.sendall(packet(DRIVE, struct.pack("<I", DRIVE_FORWARD)))
            driving, last_sent = True, now
        elif driving and now - last_sent > 0.3:
            sock.sendall(packet(KEEPALIVE))
            last_sent = now
        received = reader.next()
        if received is None or received[0] != POSITION or len(received[1]) < 16:
            continue
        x, y = struct.unpack("<dd", received[1][:16])
        if start is None:
            start = (x, y)
        elif driving and abs(x - start[0]) + abs(y - start[1]) > 2:
            return True
    return False


def logout_drive(port, digest):
    sock, reader = logged_in(port, digest)
    if sock is None:
        return
    check(drive_until_moved(sock, reader), "the position moved while driving")
    sock.settimeout(30)
    sock.sendall(packet(LOGOUT))
    sock.close()
    print("logged-out", flush=True)


def send_behaviours(sock, path):
    with open(path, "rb") as f:
        contents = f.read()
    # 2026-01-01 in 100 ns units since 1601-01-01.
    stamp = (1767225600 + 11644473600) * 10000000
    name = path.rsplit("/", 1)[-1].encode()
    sock.sendall(packet(BEHAVIORS, struct.pack("<QI", stamp, len(contents)) + name + b"\0" + b"\0" * 3 + contents))


def leave_running(port, digest, path):
    sock, reader = running(port, digest, path)
    if sock is None:
        return
    deadline = time.monotonic() + 60
    started = False
    while not started and time.monotonic() < deadline and not reader.closed:
        received = reader.next()
        started = received is not None and received[0] == LOG_LINE and b"Start running behaviors" in received[1]
    check(started, "the robot relayed the start of the run")
    if started:
        print("started", flush=True)
    sock.settimeout(30)
    sock.sendall(packet(LOGOUT))
    sock.close()
    # Strangers: each waits for the robot to listen again (it serves one host at a time).
    stranger = connect(port)
    stranger.close()
    reply, stranger = served_login(port, b"20 " + b"0" * 32)
    check(reply is not None and reply[0] == BAD_PASSWORD, "the stranger is refused (%r)" % (reply,))
    stranger.close()
    stranger = connect(port)
    time.sleep(0.5)  # a host that says nothing for a while
    stranger.close()
    print("strangers", flush=True)


def served_login(port, text):
    """As login, but a connection reset before any answer (it was still waiting in the queue of
    a listening socket the robot closed when it took the host before) is tried again."""
    for _ in range(50):
        reply, sock = login(port, text)
        if reply is not None:
            return reply, sock
        sock.close()
        time.sleep(0.1)
    return None, sock


def leak(port, digest):
    sock, _ = logged_in(port, digest)
    if sock is None:
        return
    sock.sendall(b"".join(packet(SETTINGS_REQUEST) + packet(COMPRESSORS_REQUEST) for _ in range(40)))
    sock.close()
    count = 0
    for _ in range(50):
        stranger = connect(port)
        stranger.settimeout(0.2)
        reader = PacketReader(stranger)
        deadline = time.monotonic() + 3
        while time.monotonic() < deadline and not reader.closed:
            if reader.next() is not None:
                count += 1
        if not reader.closed:
            break
        # Reset before the robot took it (see served_login): nothing reached it; once more.
        stranger.close()
        time.sleep(0.1)
    print("before-login %d" % count, flush=True)
    stranger.settimeout(30)
    stranger.sendall(packet(LOGIN, b"20 " + digest.encode() + b"\0"))
    first = read_packet(stranger)
    print("first %s" % (first[0] if first is not None else "none"), flush=True)
    stranger.sendall(packet(LOGOUT))
    stranger.close()


def malformed(port, digest):
    sock, reader = logged_in(port, digest)
    if sock is None:
        return
    sock.sendall(packet(DRIVE, b"\x04\x00"))
    sock.sendall(packet(TRY_IT, struct.pack("<I", 96)))
    sock.sendall(packet(BEHAVIORS, struct.pack("<QI", 0, 3) + b"abc"))
    sock.sendall(packet(BEHAVIORS, struct.pack("<QI", 0, 0xFFFFFFF0) + b"x.rbt\0" + b"\0" * 3 + b"[Behaviors]"))
    sock.sendall(packet(VIEW_SIZE, struct.pack("<II", 100000, 100000)))
    # Settings outside their pages' ranges, one within, and the save.
    for key, value in ((b"MotionLinearManual", 100000), (b"EmailPollInterval", 7233902),
                       (b"MotionAngularManual", 45)):
        sock.sendall(packet(SETTING, key + b"\0" + struct.pack("<i", value)))
    sock.sendall(packet(SETTINGS_END))
    sock.sendall(packet(RUN))
    if wait_for(reader, BEHAVIORS_COMPLETED, 60):
        print("completed", flush=True)
    log_out(sock, reader)


def main():
    if sys.argv[1] == "controller":
        controller(int(sys.argv[2]), sys.argv[3], int(sys.argv[4]))
    elif sys.argv[1] == "watch":
        watch(int(sys.argv[2]), sys.argv[3])
    elif sys.argv[1] == "malformed":
        malformed(int(sys.argv[2]), sys.argv[3])
    elif sys.argv[1] == "run":
        run(int(sys.argv[2]), sys.argv[3], sys.argv[4])
    elif sys.argv[1] == "logout-drive":
        logout_drive(int(sys.argv[2]), sys.argv[3])
    elif sys.argv[1] == "leave-running":
        leave_running(int(sys.argv[2]), sys.argv[3], sys.argv[4])
    elif sys.argv[1] == "leak":
        leak(int(sys.argv[2]), sys.argv[3])
    else:
        robot(sys.argv[2])
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
