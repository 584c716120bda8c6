#!/usr/bin/env python3
"""A client of the robot's text command interface, written from the protocol alone.

Usage: api_client.py PORT PASSWORD

It connects to 127.0.0.1:PORT, checks the replies to a table of lines (before and after the
login), drives the robot and reads its position and event lines, then leaves. The robot runs
on the motor-board simulator, whose analog input 3 reads 1234 and whose object library is
empty. Exit status 0 when every reply was as expected; otherwise each mismatch is printed.
"""

import re
import socket
import sys
import time

TIMEOUT = 120.0  # a sanitizer build on a loaded machine answers slowly

COMMANDS = ("Expected 'clear', 'events', 'input', 'move', 'objects', 'output', 'play', "
            "'position', 'sense', 'set', or 'stop'")


class Client:
    def __init__(self, port):
        # The server takes one client at a time and listens again after the last one left.
        deadline = time.monotonic() + TIMEOUT
        while True:
            try:
                self.sock = socket.create_connection(("127.0.0.1", port), timeout=TIMEOUT)
                break
            except ConnectionRefusedError:
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.1)  # polling for the listener
        self.pending = b""

    def send(self, data):
        self.sock.sendall(data)

    def line(self):
        while b"\r\n" not in self.pending:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise EOFError("the server closed the connection")
            self.pending += chunk
        line, self.pending = self.pending.split(b"\r\n", 1)
        return line.decode("latin-1")

    def close(self):
        self.sock.close()


def error(line, message):
    return "Error: '%s', %s." % (line, message)


# (bytes to send, the reply lines expected: texts, or compiled patterns).
BEFORE_LOGIN = [
    (b"\n", ["OK"]),
    (b"\r\n", ["OK"]),
    (b"move 3 feet\n", [error("move (*)3 feet", "Expected 'login'")]),
    (b"login\n", [error("login(*)", "Expected password")]),
    (b"LOGIN not-the-password\n", [error("LOGIN not-the-password(*)", "Bad password")]),
]

AFTER_LOGIN = [
    (b"login again\n", [error("login (*)again", COMMANDS)]),
    (b"fly\n", [error("fly(*)", COMMANDS)]),
    # A backspace removes itself and the character before it; a carriage return is dropped.
    (b"mo\x08ove\r\n", [error("move(*)", "Expected 'rotate toward', 'drive toward', or a distance")]),
    (b"MOVE 3 parsecs extra\n", [error("MOVE 3 parsecs (*)extra", "Expected end of line")]),
    (b"move 3\n", [error("move 3(*)", "Expected distance units")]),
    (b"move 1e400 feet\n", [error("move 1e400 (*)feet",
                                  "Expected a number from -2147483648.000000 to 2147483647.000000")]),
    (b"move rotate toward nothing\n", [error("move rotate toward (*)nothing", "Expected 'object' or 'color'")]),
    (b"move drive toward object cup stop 2 degrees\n",
     [error("move drive toward object cup (*)stop 2 degrees", "Object 'cup' not found in object library")]),
    (b"move drive toward color 10 20 30 stop 5 percent\n",
     [error("move drive toward color 10 20 30 stop 5 percent(*)",
            "Expected end of line or '%', for % of screen")]),
    (b"move drive toward color 10 20 30 soon\n",
     [error("move drive toward color 10 20 30 soon(*)", "Expected end of line, or 'stop'")]),
    (b"set v 40\n", ["OK"]),
    (b"set v 51\n", [error("set v 51(*)", "Expected an integer from 5 to 50")]),
    (b"set obstacle avoidance on method sonar\n",
     [error("set obstacle avoidance on method sonar(*)", "Expected 'intensity' or 'color'")]),
    (b"set color percentage nan\n",
     [error("set color percentage nan(*)", "Expected a number from 0.100000 to 100.000000")]),
    (b"input analog 3\n", ["OK 1234"]),
    (b"input analog\n", [re.compile(r"OK( \d+){16}")]),
    (b"input analog 16\n", [error("input analog 16(*)", "Expected an integer from 0 to 15")]),
    (b"input digital\n", [re.compile(r"OK [0-9a-f]+")]),
    (b"output digital 1ff\n", [error("output digital 1ff(*)", "Expected a hexadecimal number from 0 to ff")]),
    (b"output digital a5\n", ["OK"]),
    (b"objects\n", ["OK", ""]),
    (b"play file /dev/zero\n", [re.compile(r"Error: 'play file /dev/zero\(\*\)', .+\.")]),
    (b"play tune\n", [error("play (*)tune", "Expected 'file' or 'phrase'")]),
    (b"sense nothing\n", [error("sense (*)nothing", "Expected 'objects', 'sound level', or 'speech'")]),
    (b"clear\n", ["OK"]),
    (b"position\n", [re.compile(r"OK -?0\.0 -?0\.0 -?0\.0")]),
]


def expect(client, data, wanted, failures):
    client.send(data)
    for want in wanted:
        got = client.line()
        ok = want.fullmatch(got) if isinstance(want, re.Pattern) else got == want
        if not ok:
            failures.append("%r: got %r, expected %r" % (data, got, getattr(want, "pattern", want)))


def move_and_wait(client, command, failures):
    """Starts a move, asks for the event lines and waits for the move's result."""
    expect(client, command, ["OK"], failures)
    expect(client, b"events\n", ["OK"], failures)
    while True:
        event = client.line()
        if event.startswith("move "):
            if event != "move done":
                failures.append("%r ended with %r" % (command, event))
            return


def position(client):
    client.send(b"position\n")
    reply = client.line().split()
    if len(reply) != 4 or reply[0] != "OK":
        raise ValueError("position reply %r" % " ".join(reply))
    return [float(value) for value in reply[1:]]


def main():
    port, password = int(sys.argv[1]), sys.argv[2]
    failures = []
    client = Client(port)
    for data, wanted in BEFORE_LOGIN:
        expect(client, data, wanted, failures)
    expect(client, b"login %s\n" % password.encode(), ["OK"], failures)
    for data, wanted in AFTER_LOGIN:
        expect(client, data, wanted, failures)

    # A quoted phrase of two words ("play done" or "play error ..." may follow among the events;
    # a machine without a voice gives neither).
    expect(client, b'play phrase "two words"\n', ["OK"], failures)

    # Moves on the simulator: forward 20 cm, a left turn of 90 degrees, back 10 cm.
    move_and_wait(client, b"move 20 centimeters\n", failures)
    x, y, heading = position(client)
    if abs(x - 20.0) > 3.0 or abs(y) > 3.0:
        failures.append("after 20 cm forward the position is %.1f %.1f" % (x, y))
    move_and_wait(client, b"move 90 degrees\n", failures)
    x, y, heading = position(client)
    if abs(heading - 90.0) > 10.0:
        failures.append("after a left turn of 90 degrees the heading is %.1f" % heading)
    move_and_wait(client, b"move -10 centimeters\n", failures)
    x, y, heading = position(client)
    if abs(x - 20.0) > 4.0 or abs(y + 10.0) > 4.0:
        failures.append("after 10 cm backward the position is %.1f %.1f" % (x, y))
    expect(client, b"stop\n", ["OK"], failures)
    client.close()

    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
