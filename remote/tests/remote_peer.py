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

Exits 0 when every check held; prints one line per failed check.
"""

import socket
import struct
import sys
import time

LOGIN, BAD_PASSWORD, VERSION_MISMATCH, ACCEPTED, LOGOUT, KEEPALIVE = 0, 1, 2, 3, 4, 5
DRIVE = 12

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


def connect(port):
    """A link to the robot; while it is between two hosts nothing listens, so try again."""
    deadline = time.monotonic() + 30
    while True:
        try:
            return socket.create_connection(("127.0.0.1", port), timeout=30)
        except ConnectionRefusedError:
            if time.monotonic() > deadline:
                raise
            time.sleep(0.02)


def login(port, text):
    """Logs in with `text`; the first answer (or None) and the socket."""
    sock = connect(port)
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


def main():
    if sys.argv[1] == "controller":
        controller(int(sys.argv[2]), sys.argv[3], int(sys.argv[4]))
    else:
        robot(sys.argv[2])
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
