#!/usr/bin/env python3
"""A client of the robot's text command interface, written from the protocol alone.

Usage: api_client.py PORT PASSWORD
       api_client.py PORT PASSWORD flood SECONDS

It connects to 127.0.0.1:PORT, checks the replies to a table of lines (before and after the
login), drives the robot and reads its position and event lines, plays a missing file and
speaks with a voice that is not installed (each answered "OK", then ended by its "play error"
event), then leaves. The robot runs on the motor-board simulator, whose analog input 3 reads
1234 and whose object library is empty. Exit status 0 when every reply was as expected;
otherwise each mismatch is printed.

With "flood", it logs in, prints "logged-in" and then sends "input analog" lines (each reads
all sixteen inputs) without waiting for their replies (reading them as they come) until the
robot closes the connection (exit status 0, "closed") or SECONDS pass (status 1, "still open").
"""

import math
import re
import socket
import sys
import threading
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


def started(line):
    """The reply to a move the robot started, or refused with its status text."""
    return re.compile(r"OK|Error: '%s\(\*\)', (Robot|Failed|Cannot) .+" % re.escape(line))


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
    # Started (or refused by the robot with its status), never a parse error; "stop" ends each.
    (b"move drive toward color 10 20 30 stop 5 %\n", [started("move drive toward color 10 20 30 stop 5 %")]),
    (b"move drive toward color 10 20 30 stop 5\n", [started("move drive toward color 10 20 30 stop 5")]),
    (b"move 3 feet\n", [started("move 3 feet")]),
    (b"move -1 meters\n", [started("move -1 meters")]),
    (b"move 90 degrees\n", [started("move 90 degrees")]),
    (b"move 25 furlongs\n", [started("move 25 furlongs")]),
    (b"stop\n", ["OK"]),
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
    (b"position\n", [re.compile(r"OK -?\d+\.\d -?\d+\.\d -?\d+\.\d")]),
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


def play_and_wait(client, command, event, failures):
    """Plays, asks for the event lines and waits for the play's end, which must match `event`."""
    expect(client, command, ["OK"], failures)
    expect(client, b"events\n", ["OK"], failures)
    while True:
        line = client.line()
        if line.startswith("play "):
            if not event.fullmatch(line):
                failures.append("%r ended with %r, expected %r" % (command, line, event.pattern))
            return


def position(client):
    client.send(b"position\n")
    reply = client.line().split()
    if len(reply) != 4 or reply[0] != "OK":
        raise ValueError("position reply %r" % " ".join(reply))
    return [float(value) for value in reply[1:]]


def flood(port, password, seconds):
    client = Client(port)
    client.send(b"login %s\n" % password.encode())
    if client.line() != "OK":
        print("the login failed", flush=True)
        return 1
    print("logged-in", flush=True)
    stop = threading.Event()

    def write():
        try:
            while not stop.is_set():
                client.send(b"input analog\n" * 100)
        except OSError:
            pass

    writer = threading.Thread(target=write, daemon=True)
    writer.start()
    client.sock.settimeout(1.0)
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        try:
            chunk = client.sock.recv(65536)
        except socket.timeout:
            continue
        except OSError:
            chunk = b""
        if not chunk:
            stop.set()
            print("closed", flush=True)
            return 0
    stop.set()
    print("still open", flush=True)
    return 1


def main():
    port, password = int(sys.argv[1]), sys.argv[2]
    if len(sys.argv) > 3 and sys.argv[3] == "flood":
        return flood(port, password, float(sys.argv[4]))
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

    # Moves on the simulator, measured from where the robot stands: forward 20 cm, a left turn
    # of 90 degrees, back 10 cm.
    def travelled(before, after):
        dx, dy = after[0] - before[0], after[1] - before[1]
        heading = math.radians(before[2])
        return dx * math.cos(heading) + dy * math.sin(heading), -dx * math.sin(heading) + dy * math.cos(heading)

    # A move ends as soon as the robot is within the controller's stop threshold of its goal
    # (3 cm: the simulated robot stops 2.8 to 3.0 cm short), and positions are printed to a
    # tenth of a centimetre: a distance driven is right within 3 cm plus that rounding.
    within = 3.0 + 0.2
    start = position(client)
    move_and_wait(client, b"move 20 centimeters\n", failures)
    ahead, aside = travelled(start, position(client))
    if abs(ahead - 20.0) > within or abs(aside) > within:
        failures.append("20 cm forward went %.1f ahead, %.1f aside" % (ahead, aside))
    before_turn = position(client)
    move_and_wait(client, b"move 90 degrees\n", failures)
    after_turn = position(client)
    turned = (after_turn[2] - before_turn[2] + 180.0) % 360.0 - 180.0
    if abs(turned - 90.0) > 10.0:
        failures.append("a left turn of 90 degrees turned %.1f" % turned)
    move_and_wait(client, b"move -10 centimeters\n", failures)
    ahead, aside = travelled(after_turn, position(client))
    if abs(ahead + 10.0) > within or abs(aside) > within:
        failures.append("10 cm backward went %.1f ahead, %.1f aside" % (ahead, aside))
    expect(client, b"stop\n", ["OK"], failures)

    # A sound that cannot be played is answered "OK" and then reported by its event.
    play_and_wait(client, b"play file sounds/gone.wav\n",
                  re.compile(re.escape("play error Sound file sounds/gone.wav not found")), failures)
    play_and_wait(client, b"play phrase hello voice \"Nobody's Voice\"\n",
                  re.compile(r"play error Error 0x[0-9a-f]+ initializing text-to-speech voice or output"), failures)
    client.close()

    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
