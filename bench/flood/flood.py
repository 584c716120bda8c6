#!/usr/bin/env python3
"""Floods copies of the program on loopback and prints what each flood cost them.

Usage: bench/flood/flood.py [--build DIR] [--seconds S] [--only NAME,...] [--work DIR] [--keep]

Each scenario starts a fresh copy of `orvo` from the build folder (default build/release, made
by scripts/build-release orvo orvo-motorsim): a robot copy on the motor-board simulator with the
synthetic camera, or a controlling copy without a robot, both headless (offscreen), with a
program folder of their own. Once the copy has settled, the flood runs for S seconds (60), and
at its end, with the flood still running, the copy gets SIGTERM.

  rc-unauth     a robot; one link at a time floods its remote-control port with 8-byte packets
                that are no login; after 2 s the owner logs in and pings
  text-unauth   a robot serving the text interface; one link at a time floods its port with
                command lines and no login; after 2 s the owner logs in and pings
  rc-loggedin   a robot; a controller logs in with the right password and sends, over and over,
                a ping, a 60 MiB object library index and 10,000 small packets
  views         a controlling copy; this script plays its robot and sends 16 MiB views
  detections    the same with detection lists of 16 MiB
  rc-logins     a robot; 3 squatters, 2 dribblers and 3 guessers (each link from a new loopback
                address) on its remote-control port while the owner logs in, pings and leaves,
                again and again
  text-logins   the same on the text port of a robot serving the text interface

For each: resident memory (RSS) before and its most during the flood, the log's size (orvo.log
and any rotated files) before and after, the window: the longest a ping waited for its answer
(asked / answered), which only the window thread gives (remote control: the features of an
entry that does not exist; text interface: `position`; a controlling copy: the longest gap
between its keep-alives, which its window thread sends after half a second without sending),
the time the owner took to get in, and the time from SIGTERM to the end. Goals: RSS growth
under 100 MB, log growth under 1 MB, every ping answered within 1 s (a keep-alive gap under
1.5 s), the owner in within 2 s, SIGTERM ending the copy within 3 s.

To spare a shared machine, a flood ends early (and SIGTERM comes then) once the copy holds more
than 2 GB or its log passes 1 GiB; a copy that outlives SIGTERM by 30 s is killed.
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import threading
import time

import copies
import peers

TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PASSWORD = "flood-bench"
RSS_GUARD_MB = 2000
LOG_GUARD_BYTES = 1 << 30
TERM_LIMIT = 30.0
SETTLE = 3.0
PROBE_DELAY = 2.0
MB = 1000 * 1000


class Result:
    def __init__(self, name):
        self.name = name
        self.rss_before = self.rss_most = self.log_before = self.log_after = None
        self.window = None  # (longest wait [s], answered, asked) or a keep-alive gap [s]
        self.window_kind = "ping"
        self.logins = []  # seconds each owner login took (None: never got in)
        self.term = None
        self.seconds = 0.0
        self.guard = ""
        self.notes = []


def start_robot(args, name, mode):
    """A robot copy serving remote control (mode 1) or the text interface (mode 3); its port."""
    settings = ["RCType=%d" % mode, "RCPort=0", "RCPassword=" + peers.digest(PASSWORD)]
    copy = copies.Copy(args.build, args.work, name, settings, robot=True)
    what = "remote control" if mode == 1 else "API"
    try:
        copy.start()
        found = copy.wait_for_log(r"Listening for incoming %s requests on port (\d+)" % what)
    except RuntimeError:
        copy.close(keep=True)
        raise
    return copy, int(found.group(1))


def settled_robot(args, name, mode):
    """A robot copy that has listened for SETTLE seconds: (result, copy, port, stop event)."""
    copy, port = start_robot(args, name, mode)
    time.sleep(SETTLE)
    return Result(name), copy, port, threading.Event()


def measure(copy, result, seconds, started):
    """Samples the copy while the flood runs; at its end (or the guard's) SIGTERM, timed."""
    result.rss_before = copy.rss_mb()
    result.log_before = copy.log_bytes()
    result.rss_most = result.rss_before
    started()
    start = time.monotonic()
    while time.monotonic() - start < seconds:
        time.sleep(0.5)
        rss = copy.rss_mb()
        if rss is None:
            result.guard = "the copy ended during the flood"
            break
        result.rss_most = max(result.rss_most, rss)
        if rss > RSS_GUARD_MB:
            result.guard = "RSS over %d MB after %.0f s" % (RSS_GUARD_MB, time.monotonic() - start)
            break
        if copy.log_bytes() > LOG_GUARD_BYTES:
            result.guard = "log over 1 GiB after %.0f s" % (time.monotonic() - start)
            break
    result.seconds = time.monotonic() - start
    result.log_after = copy.log_bytes()


def finish(copy, result, stop, threads, args):
    """SIGTERM with the flood still on, then everything stops."""
    if copy.process.poll() is None:
        result.term = copy.terminate(TERM_LIMIT)
    else:
        result.notes.append("exited with status %s during the flood" % copy.process.returncode)
    stop.set()
    for thread in threads:
        thread.join(10)
    copy.close(args.keep)


def sleep_then(seconds, stop, action):
    """Runs `action` after `seconds` on a thread of its own (unless stopped first)."""
    def later():
        if not stop.wait(seconds):
            action()
    thread = threading.Thread(target=later, daemon=True)
    thread.start()
    return thread


def scenario_unauthenticated(args, name, mode):
    """A flood of links that never log in while the owner, after PROBE_DELAY, gets in and pings."""
    result, copy, port, stop = settled_robot(args, name, mode)
    if mode == 1:
        flood = peers.RcUnauthenticatedFlood(stop, port)
        owner = peers.RcController(port, peers.digest(PASSWORD), stop)
    else:
        flood = peers.TextUnauthenticatedFlood(stop, port)
        owner = peers.TextClient(port, PASSWORD, stop)
    probe = peers.OwnerProbe(stop, owner, args.seconds)
    measure(copy, result, args.seconds,
            lambda: (flood.start(), sleep_then(PROBE_DELAY, stop, probe.start)))
    result.window = owner.prober.summary()
    result.logins = [probe.login_seconds]
    result.notes.append("%d flood links, %.0f MB sent" % (flood.connections, flood.sent / MB))
    finish(copy, result, stop, [flood, probe], args)
    return result


def scenario_rc_loggedin(args):
    result, copy, port, stop = settled_robot(args, "rc-loggedin", 1)
    flood = peers.RcLoggedInFlood(stop, port, peers.digest(PASSWORD), args.seconds)
    measure(copy, result, args.seconds, flood.start)
    result.window = flood.controller.prober.summary()
    result.logins = [flood.login_seconds]
    result.notes.append("%.0f MB sent" % (flood.sent / MB))
    finish(copy, result, stop, [flood], args)
    return result


def scenario_hostile_robot(args, name, payload):
    result = Result(name)
    result.window_kind = "keep-alive gap"
    stop = threading.Event()
    robot = peers.HostileRobot(stop, payload)
    robot.start()
    settings = ["RCType=2", "RCServerIP=127.0.0.1", "RCPort=%d" % robot.port,
                "RCPassword=" + peers.digest(PASSWORD)]
    copy = copies.Copy(args.build, args.work, name, settings, robot=False)
    copy.start()
    if not robot.logged_in.wait(120):
        result.notes.append("the controlling copy never logged in")
        finish(copy, result, stop, [robot], args)
        return result
    time.sleep(SETTLE)
    measure(copy, result, args.seconds, robot.begin)
    result.window = robot.longest_silence()
    result.notes.append("%.0f MB sent" % (robot.sent / MB))
    finish(copy, result, stop, [robot], args)
    return result


class OwnerLogins(peers.Peer):
    """The owner, again and again: gets in (timed), pings once, leaves, waits a second."""

    def __init__(self, stop, make_client):
        super().__init__(stop)
        self.make_client = make_client
        self.lock = threading.Lock()
        self.logins = []
        self.trying_since = None
        self.prober = peers.Prober()

    def so_far(self):
        """The logins so far; a try still going on counts (as never in) once it missed 2 s."""
        with self.lock:
            going = self.trying_since is not None and time.monotonic() - self.trying_since >= 2.0
            return self.logins + ([None] if going else [])

    def run(self):
        while not self.stop.is_set():
            client = self.make_client()
            client.prober = self.prober
            with self.lock:
                self.trying_since = time.monotonic()
            seconds = client.log_in(10.0, attempt_limit=10.0)
            if self.stop.is_set():
                break
            with self.lock:
                self.logins.append(seconds)
                self.trying_since = None
            if seconds is not None:
                try:
                    client.ping_and_wait(5.0)
                except OSError:
                    pass
                client.log_out()
            self.pause(1.0)


def scenario_logins(args, name, mode):
    result, copy, port, stop = settled_robot(args, name, mode)
    if mode == 1:
        wrong = peers.login_packet("0" * 32)
        owner = OwnerLogins(stop, lambda: peers.RcController(port, peers.digest(PASSWORD), stop))
        guess = peers.rc_guess
    else:
        wrong = b"login wrong\n"
        owner = OwnerLogins(stop, lambda: peers.TextClient(port, PASSWORD, stop))
        guess = peers.text_guess
    attackers = ([peers.Squatter(stop, port, n) for n in range(3)] +
                 [peers.Dribbler(stop, port, 3 + n, wrong) for n in range(2)] +
                 [peers.Guesser(stop, port, n, guess) for n in range(3)])
    threads = attackers + [owner]

    def begin():
        for attacker in attackers:
            attacker.start()
        sleep_then(PROBE_DELAY, stop, owner.start)

    measure(copy, result, args.seconds, begin)
    result.window = owner.prober.summary()
    result.logins = owner.so_far()
    guessers = [a for a in attackers if isinstance(a, peers.Guesser)]
    guesses = sum(g.tries for g in guessers)
    result.notes.append("%d guesses sent (%.1f a second), %d guessers' connects refused" %
                        (guesses, guesses / max(result.seconds, 1e-9), sum(g.refused for g in guessers)))
    finish(copy, result, stop, threads, args)
    return result


SCENARIOS = {
    "rc-unauth": lambda args: scenario_unauthenticated(args, "rc-unauth", 1),
    "text-unauth": lambda args: scenario_unauthenticated(args, "text-unauth", 3),
    "rc-loggedin": scenario_rc_loggedin,
    "views": lambda args: scenario_hostile_robot(args, "views", peers.view_payload()),
    "detections": lambda args: scenario_hostile_robot(args, "detections", peers.detections_payload()),
    "rc-logins": lambda args: scenario_logins(args, "rc-logins", 1),
    "text-logins": lambda args: scenario_logins(args, "text-logins", 3),
}


def verdict(ok):
    return "yes" if ok else "**no**"


def window_text(result):
    if result.window_kind == "keep-alive gap":
        if result.window is None:
            return "n/a", False
        return "gap %.2f s" % result.window, result.window < 1.5
    answered, asked, longest = result.window if result.window else (0, 0, None)
    if asked == 0:
        got_in = any(seconds is not None for seconds in result.logins)
        return ("no ping" if got_in else "no ping (not in)"), False
    return "%.2f s (%d/%d)" % (longest, answered, asked), answered == asked and longest < 1.0


def login_text(result):
    if not result.logins:
        return "-", True
    if result.window_kind == "keep-alive gap":
        return "-", True
    got = [s for s in result.logins if s is not None]
    failed = len(result.logins) - len(got)
    if len(result.logins) == 1:
        return ("%.2f s" % got[0], got[0] < 2.0) if got else ("never", False)
    text = "%d/%d in" % (len(got), len(result.logins))
    if got:
        text += ", median %.2f s, most %.2f s" % (statistics.median(got), max(got))
    return text, failed == 0 and bool(got) and max(got) < 2.0


def row(result):
    if result.rss_before is None:
        return "| %s | not measured: %s |" % (result.name, "; ".join(result.notes))
    growth = result.rss_most - result.rss_before
    log_growth = result.log_after - result.log_before
    window, window_ok = window_text(result)
    login, login_ok = login_text(result)
    term_ok = result.term is not None and result.term < 3.0
    term = "%.2f s" % result.term if result.term is not None else "> %.0f s (killed)" % TERM_LIMIT
    goals = all([growth < 100, log_growth < MB, window_ok, login_ok, term_ok])
    seconds = "%.0f" % result.seconds + (" (%s)" % result.guard if result.guard else "")
    return ("| %s | %s | %.0f -> %.0f (+%.0f) | %.2f -> %.2f (+%.2f) | %s | %s | %s | %s |" %
            (result.name, seconds, result.rss_before, result.rss_most, growth, result.log_before / MB,
             result.log_after / MB, log_growth / MB, window, login, term, verdict(goals)))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default=os.path.join(TOP, "build", "release"))
    parser.add_argument("--seconds", type=float, default=60.0)
    parser.add_argument("--only", default=",".join(SCENARIOS))
    parser.add_argument("--work", default=None,
                        help="where the copies' folders go (default: a new temporary folder)")
    parser.add_argument("--keep", action="store_true", help="keep the copies' folders")
    args = parser.parse_args()
    names = [name for name in args.only.split(",") if name]
    unknown = [name for name in names if name not in SCENARIOS]
    if unknown:
        parser.error("unknown scenario(s): %s (known: %s)" % (", ".join(unknown), ", ".join(SCENARIOS)))
    for program in ("app/orvo", "sim/orvo-motorsim"):
        if not os.access(os.path.join(args.build, program), os.X_OK):
            parser.error("%s/%s is missing: scripts/build-release orvo orvo-motorsim" % (args.build, program))
    args.work = tempfile.mkdtemp(prefix="orvo-flood.", dir=args.work)
    commit = subprocess.run(["git", "-C", TOP, "describe", "--always", "--dirty"], capture_output=True,
                            text=True).stdout.strip()
    print("flood bench: %s, %s, %.0f s each, build %s, folders in %s" %
          (time.strftime("%Y-%m-%d %H:%M UTC", time.gmtime()), commit, args.seconds, args.build, args.work),
          flush=True)
    results = []
    for name in names:
        print("== %s" % name, flush=True)
        try:
            result = SCENARIOS[name](args)
        except RuntimeError as error:
            result = Result(name)
            result.notes.append(str(error))
        results.append(result)
        print(row(result), flush=True)
        for note in result.notes:
            print("   " + note, flush=True)
    print()
    print("| flood | seconds | RSS MB before -> most (growth) | log MB before -> after (growth) "
          "| window: longest wait (answered/asked) | owner in | SIGTERM to exit | goals met |")
    print("|---|---|---|---|---|---|---|---|")
    for result in results:
        print(row(result))
    if not args.keep:
        try:
            os.rmdir(args.work)
        except OSError:
            pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
