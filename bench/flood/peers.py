"""The flood bench's peers on loopback, written from the protocols: flooders, squatters, dribblers
and password guessers of the remote-control port and the text port, a hostile robot for a
controlling copy, and the probes that time what only the window thread answers.

Remote-control packets are encoded with the test peer's helpers (remote/tests/remote_peer.py).
Every peer is a thread that ends when the bench sets its stop event; sockets time out every
half second so that the stop is seen."""

import hashlib
import os
import socket
import struct
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "remote", "tests"))
from remote_peer import (ACCEPTED, KEEPALIVE, LOGIN, LOGOUT, VIEW_RAW, VIEW_SIZE,  # noqa: E402
                         packet, read_exactly)

DETECTIONS, LIBRARY_INDEX_UPDATE, FEATURES_REQUEST, FEATURES, FEATURES_ERROR = 21, 30, 58, 59, 60
MAX_LIST = 16 * 1024 * 1024  # the most data a view or a detection list may carry
PROBE_EVERY = 0.25  # seconds between two probes of the window
TICK = 0.5  # socket time-out: how often a blocked peer looks at its stop event


def digest(password):
    """The stored form of a password: MD5 of its text with the terminating NUL, in hex."""
    return hashlib.md5(password.encode() + b"\0").hexdigest()


def login_packet(password_digest):
    return packet(LOGIN, b"20 " + password_digest.encode() + b"\0")


def connect(port, source=None, timeout=TICK):
    sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    sock.settimeout(timeout)
    if source is not None:
        sock.bind((source, 0))
    try:
        sock.connect(("127.0.0.1", port))
    except OSError:
        sock.close()
        raise
    return sock


def send_all(sock, data, stop):
    """Sends all of `data` unless `stop` is set first (False); OSError when the link ends.
    Unlike socket.sendall, a time-out never leaves part of a packet sent."""
    view = memoryview(data)
    offset = 0
    while offset < len(view):
        if stop.is_set():
            return False
        try:
            offset += sock.send(view[offset:offset + (1 << 20)])
        except socket.timeout:
            continue
    return True


def close(sock):
    try:
        sock.close()
    except OSError:
        pass


class Prober:
    """Round trips of probes answered in order: when each was asked, how long its answer took."""

    def __init__(self):
        self.lock = threading.Lock()
        self.pending = []
        self.times = []
        self.asked = 0

    def ask(self):
        with self.lock:
            self.pending.append(time.monotonic())
            self.asked += 1

    def answer(self):
        with self.lock:
            if self.pending:
                self.times.append(time.monotonic() - self.pending.pop(0))

    def outstanding(self):
        with self.lock:
            return len(self.pending)

    def summary(self):
        """(answered, asked, the longest wait in seconds, counting probes still unanswered)."""
        with self.lock:
            now = time.monotonic()
            waits = self.times + [now - asked for asked in self.pending]
            return len(self.times), self.asked, max(waits) if waits else None


class Peer(threading.Thread):
    def __init__(self, stop):
        super().__init__(daemon=True)
        self.stop = stop
        self.connections = 0
        self.refused = 0
        self.sent = 0

    def pause(self, seconds):
        self.stop.wait(seconds)

    def links(self, port, source=lambda: None, timeout=TICK):
        """Links to `port` (from the address `source()` gives), one after another until the stop:
        each is closed when the next is asked for; a refused one is tried again soon."""
        while not self.stop.is_set():
            try:
                sock = connect(port, source(), timeout)
            except OSError:
                self.refused += 1
                self.pause(0.05)
                continue
            self.connections += 1
            yield sock
            close(sock)


# --- The remote-control port -------------------------------------------------------------------


class PacketReader(threading.Thread):
    """Reads a link's packets until it ends: calls `on_packet(type, data)` for each."""

    def __init__(self, sock, on_packet, stop):
        super().__init__(daemon=True)
        self.sock, self.on_packet, self.stop = sock, on_packet, stop
        self.closed = False

    def read(self, size):
        data = bytearray()
        while len(data) < size:
            try:
                chunk = self.sock.recv(min(size - len(data), 1 << 20))
            except socket.timeout:
                if self.stop.is_set():
                    return None
                continue
            except OSError:
                return None
            if not chunk:
                return None
            data += chunk
        return bytes(data)

    def run(self):
        while True:
            header = self.read(8)
            if header is None:
                break
            kind, length = struct.unpack("<II", header)
            data = self.read(length)
            if data is None:
                break
            self.on_packet(kind, data)
        self.closed = True


class RcUnauthenticatedFlood(Peer):
    """One link at a time sending 8-byte packets that are no login, as fast as the robot takes
    them; a new link as soon as one ends."""

    def __init__(self, stop, port):
        super().__init__(stop)
        self.port = port

    def run(self):
        chunk = packet(KEEPALIVE) * 8192
        for sock in self.links(self.port):
            try:
                while send_all(sock, chunk, self.stop):
                    self.sent += len(chunk)
            except OSError:
                pass


class RcController:
    """A controlling PC with the right password: logs in (timed), then a ping asks for the
    features of a library entry that does not exist, which the robot's window thread answers."""

    def __init__(self, port, password_digest, stop, source=None):
        self.port, self.digest, self.stop, self.source = port, password_digest, stop, source
        self.sock = None
        self.reader = None
        self.prober = Prober()
        self.accepted = threading.Event()

    def on_packet(self, kind, data):
        if kind == ACCEPTED:
            self.accepted.set()
        elif kind in (FEATURES, FEATURES_ERROR):
            self.prober.answer()

    def log_in(self, limit, attempt_limit=5.0):
        """Tries until accepted or `limit` seconds pass; the seconds it took, or None."""
        start = time.monotonic()
        while not self.stop.is_set() and time.monotonic() - start < limit:
            try:
                sock = connect(self.port, self.source)
                sock.sendall(login_packet(self.digest))
            except OSError:
                self.stop.wait(0.05)
                continue
            self.accepted.clear()
            reader = PacketReader(sock, self.on_packet, self.stop)
            reader.start()
            until = min(time.monotonic() + attempt_limit, start + limit)
            while not self.accepted.is_set() and not reader.closed and time.monotonic() < until:
                self.accepted.wait(0.02)
            if self.accepted.is_set():
                self.sock, self.reader = sock, reader
                return time.monotonic() - start
            close(sock)
            reader.join()
        return None

    def ping(self):
        """Asks without waiting for the answer (the prober times it)."""
        self.prober.ask()
        send_all(self.sock, packet(FEATURES_REQUEST, struct.pack("<I", 0xFFFFFFFF)), self.stop)

    def ping_and_wait(self, limit):
        """Asks; False when no answer came within `limit` (the wait is kept)."""
        self.ping()
        deadline = time.monotonic() + limit
        while self.prober.outstanding() and time.monotonic() < deadline and not self.reader.closed:
            time.sleep(0.005)
        return self.prober.outstanding() == 0

    def log_out(self):
        if self.sock is not None:
            try:
                send_all(self.sock, packet(LOGOUT), self.stop)
            except OSError:
                pass
            close(self.sock)
            self.reader.join()
            self.sock = None


class RcLoggedInFlood(Peer):
    """A controller that logged in with the right password and sends, over and over, a ping, an
    object library index of 60 MiB and ten thousand small packets, each ping timed in order."""

    INDEX_BYTES = 60 * 1024 * 1024

    def __init__(self, stop, port, password_digest, limit):
        super().__init__(stop)
        self.controller = RcController(port, password_digest, stop)
        self.limit = limit
        self.login_seconds = None

    @classmethod
    def index_packet(cls):
        name = b"objects.txt\0"
        line = b"; an index line that names no object\r\n"
        contents = line * (cls.INDEX_BYTES // len(line))
        header = struct.pack("<III", 0, 0, len(contents)) + name + b"\0\0\0"
        return packet(LIBRARY_INDEX_UPDATE, header + contents)

    def run(self):
        self.login_seconds = self.controller.log_in(self.limit)
        if self.login_seconds is None:
            return
        index = self.index_packet()
        small = packet(KEEPALIVE) * 10000
        try:
            while not self.stop.is_set():
                self.controller.ping()
                for data in (index, small):
                    if not send_all(self.controller.sock, data, self.stop):
                        return
                    self.sent += len(data)
        except OSError:
            pass


# --- The text port -----------------------------------------------------------------------------


class LineReader:
    """Reply lines of a text link, read with the link's time-out."""

    def __init__(self, sock):
        self.sock = sock
        self.pending = b""

    def line(self, limit):
        deadline = time.monotonic() + limit
        while b"\r\n" not in self.pending:
            if time.monotonic() > deadline:
                return None
            try:
                chunk = self.sock.recv(65536)
            except socket.timeout:
                continue
            if not chunk:
                return None
            self.pending += chunk
        line, self.pending = self.pending.split(b"\r\n", 1)
        return line.decode("latin-1")


def drain(sock, stop):
    """Reads and drops what comes over the link until it ends."""
    while not stop.is_set():
        try:
            if not sock.recv(1 << 20):
                return
        except socket.timeout:
            continue
        except OSError:
            return


class TextUnauthenticatedFlood(Peer):
    """One text link at a time sending command lines without a login as fast as the robot takes
    them (its replies read and dropped); a new link as soon as one ends."""

    def __init__(self, stop, port):
        super().__init__(stop)
        self.port = port

    def run(self):
        chunk = b"move 3 feet\n" * 8192
        for sock in self.links(self.port):
            reader = threading.Thread(target=drain, args=(sock, self.stop), daemon=True)
            reader.start()
            try:
                while send_all(sock, chunk, self.stop):
                    self.sent += len(chunk)
            except OSError:
                pass
            try:
                sock.shutdown(socket.SHUT_RDWR)  # ends the reader's wait
            except OSError:
                pass  # the link is gone already
            reader.join()


class TextClient:
    """A text-interface client with the right password: logs in (timed), then a ping asks for
    the position, which the window thread answers."""

    def __init__(self, port, password, stop):
        self.port, self.password, self.stop = port, password, stop
        self.sock = None
        self.lines = None
        self.prober = Prober()

    def log_in(self, limit, attempt_limit=5.0):
        start = time.monotonic()
        while not self.stop.is_set() and time.monotonic() - start < limit:
            try:
                sock = connect(self.port)
                sock.sendall(b"login %s\n" % self.password.encode())
            except OSError:
                self.stop.wait(0.05)
                continue
            lines = LineReader(sock)
            try:
                reply = lines.line(min(attempt_limit, start + limit - time.monotonic()))
            except OSError:
                reply = None
            if reply == "OK":
                self.sock, self.lines = sock, lines
                return time.monotonic() - start
            close(sock)
        return None

    def ping_and_wait(self, limit):
        """Asks for the position; False when no answer came within `limit` (the wait is kept)."""
        self.prober.ask()
        self.sock.sendall(b"position\n")
        if self.lines.line(limit) is None:
            return False
        self.prober.answer()
        return True

    def log_out(self):
        if self.sock is not None:
            close(self.sock)
            self.sock = None


class OwnerProbe(Peer):
    """The owner during a flood, with an RcController or a TextClient: logs in once (timed),
    then pings every quarter second, each ping waiting for its answer."""

    def __init__(self, stop, client, limit):
        super().__init__(stop)
        self.client = client
        self.limit = limit
        self.login_seconds = None

    def run(self):
        self.login_seconds = self.client.log_in(self.limit)
        if self.login_seconds is None:
            return
        try:
            while not self.stop.is_set() and self.client.ping_and_wait(self.limit):
                self.pause(PROBE_EVERY)
        except OSError:
            pass


# --- Squatters, dribblers and guessers -----------------------------------------------------------


def attacker_address(number):
    """A loopback address of its own for attacker `number` (127.0.0.2 and on)."""
    return "127.0.%d.%d" % (number // 250, 2 + number % 250)


class Squatter(Peer):
    """Holds a link without a word; a new one when it ends."""

    def __init__(self, stop, port, number):
        super().__init__(stop)
        self.port, self.source = port, attacker_address(number)

    def run(self):
        for sock in self.links(self.port, lambda: self.source):
            drain(sock, self.stop)


class Dribbler(Peer):
    """Sends a wrong login a byte every half second; a new link when one ends."""

    def __init__(self, stop, port, number, login):
        super().__init__(stop)
        self.port, self.source, self.login = port, attacker_address(number), login

    def run(self):
        for sock in self.links(self.port, lambda: self.source):
            try:
                while not self.stop.is_set():
                    for byte in self.login:
                        send_all(sock, bytes([byte]), self.stop)
                        self.pause(0.5)
            except OSError:
                pass


class Guesser(Peer):
    """Guesses passwords as fast as the server answers, from a new loopback address for each link
    (so that a back-off kept per address never holds it back)."""

    def __init__(self, stop, port, number, guess):
        super().__init__(stop)
        self.port, self.number, self.guess = port, number, guess
        self.tries = 0

    def source(self):
        return attacker_address(1000 + self.number * 4000 + self.connections % 4000)

    def run(self):
        for sock in self.links(self.port, self.source, timeout=2.0):
            try:
                while not self.stop.is_set():
                    sock.sendall(self.guess(self.tries))
                    self.tries += 1
                    if not sock.recv(4096):
                        break
            except OSError:
                pass


def rc_guess(number):
    return login_packet("%032x" % number)


def text_guess(number):
    return b"login guess%d\n" % number


# --- A hostile robot for a controlling copy -------------------------------------------------------


class HostileRobot(Peer):
    """Listens for the controlling copy, accepts its login whatever it holds and then sends
    `payload` (whole packets) over and over. The copy's keep-alives, sent by its window thread
    when it has sent nothing for half a second, are timed as they arrive."""

    def __init__(self, stop, payload):
        super().__init__(stop)
        self.payload = payload
        self.listener = socket.socket()
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(4)
        self.listener.settimeout(TICK)
        self.port = self.listener.getsockname()[1]
        self.logged_in = threading.Event()
        self.flooding = threading.Event()
        self.lock = threading.Lock()
        self.keepalives = []
        self.flood_start = None

    def on_packet(self, kind, data):
        if kind == KEEPALIVE and self.flooding.is_set():
            with self.lock:
                self.keepalives.append(time.monotonic())

    def begin(self):
        """Starts the flood (once the copy logged in)."""
        self.flood_start = time.monotonic()
        self.flooding.set()

    def run(self):
        sock = None
        while sock is None and not self.stop.is_set():
            try:
                sock, _ = self.listener.accept()
            except socket.timeout:
                continue
        if sock is None:
            return
        sock.settimeout(TICK)
        header = read_exactly(sock, 8)
        kind, length = struct.unpack("<II", header)
        read_exactly(sock, length)
        sock.sendall(packet(ACCEPTED) + packet(VIEW_SIZE, struct.pack("<II", 320, 240)))
        self.logged_in.set()
        PacketReader(sock, self.on_packet, self.stop).start()
        self.flooding.wait()
        try:
            while send_all(sock, self.payload, self.stop):
                self.sent += len(self.payload)
        except OSError:
            pass

    def longest_silence(self):
        """The longest time without a keep-alive since the flood began, up to now."""
        with self.lock:
            times = [self.flood_start] + self.keepalives + [time.monotonic()]
        return max(b - a for a, b in zip(times, times[1:]))


def view_payload():
    """One raw view of 4096 x 2047 16-bit pixels: 16 MiB less 8 KiB."""
    width, height = 4096, 2047
    pixels = bytes(range(256)) * (width * height * 2 // 256)
    return packet(VIEW_RAW, struct.pack("<II", width, height) + pixels)


def detections_payload():
    """A detection list as long as a packet may be: colour blobs, 48 bytes each."""
    event = struct.pack("<12i", 1, -1, 10, 10, 20, 20, 15, 15, 0, 0, 0, 0)
    return packet(DETECTIONS, event * (MAX_LIST // len(event)))
