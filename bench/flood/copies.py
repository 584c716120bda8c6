"""Copies of the program for the flood bench: a program folder and a private runtime folder each,
started headless (QT_QPA_PLATFORM=offscreen) as scripts/run starts them, a robot copy on the
motor-board simulator with the synthetic camera, and what the bench reads of a running copy:
its resident memory, its log's size, and how long SIGTERM takes to end it."""

import os
import re
import shutil
import signal
import subprocess
import tempfile
import time


def write_settings(path, lines):
    """orvo.ini with the [orvo] section holding `lines` ("Key=value"), CRLF as the program writes."""
    with open(path, "w", newline="") as out:
        out.write("[orvo]\r\n" + "".join(line + "\r\n" for line in lines))
    os.chmod(path, 0o600)


def status_kib(pid, field):
    """A field of /proc/PID/status in KiB (VmRSS, VmHWM); None once the process is gone."""
    try:
        with open("/proc/%d/status" % pid) as status:
            for line in status:
                if line.startswith(field + ":"):
                    return int(line.split()[1])
    except (FileNotFoundError, ProcessLookupError):
        return None
    return None


class Copy:
    """One copy of the program `orvo` from `build` (its build folder), started by `start`."""

    def __init__(self, build, work, name, settings, robot):
        self.program = os.path.join(build, "app", "orvo")
        self.motorsim = os.path.join(build, "sim", "orvo-motorsim")
        self.folder = tempfile.mkdtemp(prefix=name + ".", dir=work)
        self.home = os.path.join(self.folder, "home")
        self.runtime = os.path.join(self.folder, "runtime")
        os.mkdir(self.home)
        os.mkdir(self.runtime, 0o700)
        write_settings(os.path.join(self.home, "orvo.ini"), settings)
        self.robot = robot
        self.process = None
        self.simulator = None

    @property
    def log_path(self):
        return os.path.join(self.home, "orvo.log")

    def _start_simulator(self):
        """The motor-board simulator in a session of its own; its serial port (first line)."""
        self.simulator = subprocess.Popen([self.motorsim], stdout=subprocess.PIPE,
                                          stderr=open(os.path.join(self.folder, "motorsim.err"), "wb"),
                                          start_new_session=True, text=True)
        port = self.simulator.stdout.readline().strip()
        if not port:
            raise RuntimeError("the motor-board simulator did not start (%s)" % self.folder)
        return port

    def start(self):
        environment = {key: value for key, value in os.environ.items()
                       if key not in ("DISPLAY", "WAYLAND_DISPLAY")}
        environment.update({
            "QT_QPA_PLATFORM": "offscreen",
            "ORVO_HOME": self.home,
            "XDG_RUNTIME_DIR": self.runtime,
            "ORVO_SOUND_OUTPUT": "null",
            "ORVO_SOUND_INPUT": "null",
            "ORVO_SERIAL_PORTS": self._start_simulator() if self.robot else "",
        })
        if self.robot:
            environment["ORVO_SYNTHETIC_CAMERA"] = "1"
        with open(os.path.join(self.folder, "orvo.out"), "wb") as out:
            self.process = subprocess.Popen([self.program], env=environment, stdin=subprocess.DEVNULL,
                                            stdout=out, stderr=subprocess.STDOUT)

    def wait_for_log(self, pattern, limit=120.0):
        """The first match of the regular expression in the copy's log, waiting for it."""
        deadline = time.monotonic() + limit
        expression = re.compile(pattern)
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise RuntimeError("the copy ended (status %s); see %s" %
                                   (self.process.returncode, self.folder))
            try:
                with open(self.log_path, errors="replace") as log:
                    found = expression.search(log.read())
                if found:
                    return found
            except FileNotFoundError:
                pass
            time.sleep(0.2)  # polling the log
        raise RuntimeError("%r never appeared in %s" % (pattern, self.log_path))

    def rss_mb(self):
        """Resident memory in MB (10^6 bytes); None once the copy has ended."""
        kib = status_kib(self.process.pid, "VmRSS")
        return None if kib is None else kib * 1024 / 1e6

    def log_bytes(self):
        """The size of the log and of any rotated copies beside it."""
        total = 0
        for name in os.listdir(self.home):
            if name.startswith("orvo.log"):
                total += os.path.getsize(os.path.join(self.home, name))
        return total

    def terminate(self, limit):
        """SIGTERM; the seconds until the copy ended, or None when it outlived `limit` (then killed)."""
        start = time.monotonic()
        self.process.send_signal(signal.SIGTERM)
        try:
            self.process.wait(limit)
            return time.monotonic() - start
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            return None

    def close(self, keep):
        """Ends whatever still runs; the folders go unless `keep`."""
        if self.process is not None and self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        if self.simulator is not None:
            self.simulator.terminate()
            try:
                self.simulator.wait(10)
            except subprocess.TimeoutExpired:
                self.simulator.kill()
                self.simulator.wait()
        if not keep:
            shutil.rmtree(self.folder, ignore_errors=True)
