/*
 * Starts an Xvfb server and child programs with posix_spawn, then watches and drives them through
 * shell tools. The display string read from Xvfb goes into each tool's command line and, by way of
 * ProgramEnvironment, into the environment a ChildProcess is started with. WaitForWindow turns a
 * title into a window id, which Xdotool, Click and Capture then take. Waits poll against a
 * steady-clock deadline, and those given a ChildProcess also stop once it has ended, so a crash
 * doesn't cost the full limit.
 */
#include "program/ui/tests/x_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <thread>

extern char** environ;

namespace orvo::app::ui::testing {
namespace {

using Clock = std::chrono::steady_clock;

// The pointer arrays borrow the callers' strings and end in a null pointer, as posix_spawnp
// requires; the strings need to live only until it returns. Gives -1 when the spawn fails, which
// both classes here take as "not started".
pid_t Spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
            const posix_spawn_file_actions_t* actions) {
  std::vector<char*> argv;
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  pid_t pid = -1;
  if (::posix_spawnp(&pid, argv[0], actions, nullptr, argv.data(), envp.data()) != 0) return -1;
  return pid;
}

// An override replaces the inherited entry instead of following it, so the child never sees two
// values for one name: DISPLAY=:0 here and an override of ":5" leave just DISPLAY=:5. An override
// with an empty value sets the variable to empty; it doesn't unset it.
std::vector<std::string> Environment(const std::map<std::string, std::string>& overrides) {
  std::vector<std::string> result;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry(*e);
    const std::string name = entry.substr(0, entry.find('='));
    if (overrides.count(name) == 0) result.push_back(entry);
  }
  for (const auto& [name, value] : overrides) result.push_back(name + "=" + value);
  return result;
}

}  // namespace

// Doesn't throw on failure: the display stays empty, so Running() is false and callers have to
// ask.
XServer::XServer() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return;
  platform::UniqueFd readEnd(fds[0]);
  platform::UniqueFd writeEnd(fds[1]);
  // The child gets the pipe's write end as descriptor 3 (without close-on-exec).
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, writeEnd.Get(), 3);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  m_pid = Spawn({"Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"},
                Environment({}), &actions);
  posix_spawn_file_actions_destroy(&actions);
  // While this process held a write end, the read below would never meet end of file if Xvfb quit
  // without reporting a number.
  writeEnd.Close();
  if (m_pid <= 0) return;
  // Xvfb writes its display number once it accepts connections.
  std::string number;
  const auto deadline = Clock::now() + std::chrono::seconds(60);
  char c = 0;
  while (Clock::now() < deadline) {
    pollfd fd{readEnd.Get(), POLLIN, 0};
    // Waiting in slices of a second brings a silent server back to the deadline check.
    if (::poll(&fd, 1, 1000) <= 0) continue;
    // Read byte by byte up to the newline: "99\n" becomes the display ":99".
    if (::read(readEnd.Get(), &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  if (!number.empty()) m_display = ":" + number;
}

// SIGTERM rather than SIGKILL lets Xvfb remove its lock file and socket; the wait then reaps it.
XServer::~XServer() {
  if (m_pid <= 0) return;
  ::kill(m_pid, SIGTERM);
  int status = 0;
  ::waitpid(m_pid, &status, 0);
}

// The files are opened in the child before the program runs, so one that can't be opened makes the
// whole spawn fail and Started() is false.
ChildProcess::ChildProcess(const std::vector<std::string>& arguments,
                           const std::map<std::string, std::string>& environment,
                           const std::string& outputFile, const std::string& errorFile) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const int flags = O_WRONLY | O_CREAT | O_TRUNC;
  if (!outputFile.empty()) posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), flags, 0644);
  if (!errorFile.empty()) posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(), flags, 0644);
  m_pid = Spawn(arguments, Environment(environment), &actions);
  posix_spawn_file_actions_destroy(&actions);
  // A pidfd turns readable when the process ends, which lets WaitFor poll with a time limit;
  // waitpid has none.
  if (m_pid > 0) m_pidfd = platform::UniqueFd(static_cast<int>(::syscall(SYS_pidfd_open, m_pid, 0)));
}

ChildProcess::~ChildProcess() {
  // A stored status means the child was already reaped, and its pid may by now belong to another
  // process.
  if (m_pid <= 0 || m_status) return;
  ::kill(m_pid, SIGKILL);
  int status = 0;
  ::waitpid(m_pid, &status, 0);
}

// The first call that sees the end reaps the child and keeps the status, since a second waitpid
// would fail. The value is the raw wait status: exit code 3 comes back as 768.
std::optional<int> ChildProcess::WaitFor(std::chrono::milliseconds limit) {
  if (m_status || m_pid <= 0) return m_status;
  pollfd fd{m_pidfd.Get(), POLLIN, 0};
  if (m_pidfd && ::poll(&fd, 1, static_cast<int>(limit.count())) <= 0) return std::nullopt;
  int status = 0;
  // With a pidfd the poll has already seen the end, so this returns at once; without one it only
  // checks, and `limit` isn't waited for.
  if (::waitpid(m_pid, &status, m_pidfd ? 0 : WNOHANG) != m_pid) return std::nullopt;
  m_status = status;
  return m_status;
}

// An ended child that WaitFor hasn't reaped yet still accepts signals, so true doesn't prove that
// it runs.
bool ChildProcess::Signal(int number) const { return m_pid > 0 && !m_status && ::kill(m_pid, number) == 0; }

// The exit status is dropped, so a failing command shows only as empty or partial output. Bytes
// are appended by count, which keeps the NULs in Capture's binary picture.
std::string CommandOutput(const std::string& command) {
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  ::pclose(pipe);
  return output;
}

std::map<std::string, std::string> ProgramEnvironment(const std::string& display, const std::string& serialPort,
                                                      const std::string& home, const std::string& runtime) {
  // The X keyboard library copies strings of a known length that lack a NUL, which the
  // sanitizer's strict string checks take for overflows: they are left off for the program.
  const char* asan = std::getenv("ASAN_OPTIONS");
  // The sanitizer lets a later option win, so appending overrides an inherited
  // strict_string_checks and keeps the other options.
  const std::string asanOptions = std::string(asan != nullptr ? asan : "") + ":strict_string_checks=0";
  return {{"DISPLAY", display},
          {"ORVO_SERIAL_PORTS", serialPort},
          {"ASAN_OPTIONS", asanOptions},
          {"ORVO_HOME", home},
          {"XDG_RUNTIME_DIR", runtime},
          {"QT_QPA_PLATFORM", "xcb"},
          {"LSAN_OPTIONS", "suppressions=" ORVO_LSAN_SUPPRESSIONS ":print_suppressions=0"}};
}

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  while (Clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // polling a condition, not waiting for time
  }
  // One last look, for a condition that came true during the final sleep; a limit of zero still
  // tests it once.
  return condition();
}

std::string Xdotool(const XServer& server, const std::string& arguments) {
  return CommandOutput("DISPLAY=" + server.Display() + " xdotool " + arguments + " 2>/dev/null");
}

void Click(const XServer& server, const std::string& window, int x, int y) {
  Xdotool(server, "mousemove --window " + window + " " + std::to_string(x) + " " + std::to_string(y) + " click 1");
}

Screenshot Capture(const XServer& server, const std::string& window) {
  const std::string ppm = CommandOutput("DISPLAY=" + server.Display() + " import -window " + window + " -depth 8 ppm:- 2>/dev/null");
  Screenshot shot;
  std::istringstream header(ppm);
  std::string magic;
  int maxValue = 0;
  header >> magic >> shot.width >> shot.height >> maxValue;
  if (magic != "P6" || maxValue != 255 || shot.width <= 0 || shot.height <= 0) return {};
  // For "P6\n1024 744\n255\n" the stream stops at 15, after "255", and the pixels start at 16.
  const auto start = static_cast<std::size_t>(header.tellg()) + 1;  // one blank after the header
  const std::size_t size = static_cast<std::size_t>(shot.width) * shot.height * 3;
  // A cut-off picture is refused, so At() stays within `pixels` for points inside the picture.
  if (ppm.size() < start + size) return {};
  shot.pixels = ppm.substr(start, size);
  return shot;
}

bool FileExists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

platform::UniqueFd ConnectWhenListening(std::uint16_t port, ChildProcess& program, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline && !program.WaitFor(std::chrono::milliseconds(0))) {
    // A new socket for each try, because the state of one whose connect failed is unspecified.
    platform::UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (::connect(fd.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // polling for the listener, not waiting for time
  }
  return {};
}

std::size_t Occurrences(const std::string& text, const std::string& what, std::size_t from) {
  std::size_t count = 0;
  // Moving on by one character counts overlapping matches too: "aa" occurs twice in "aaa".
  for (std::size_t at = text.find(what, from); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

std::string WaitForWindow(const XServer& server, ChildProcess& program, const std::string& name,
                          std::chrono::milliseconds limit, const std::string& size) {
  const std::string display = "DISPLAY=" + server.Display() + " ";
  const auto deadline = Clock::now() + limit;
  while (Clock::now() < deadline) {
    if (program.WaitFor(std::chrono::milliseconds(0))) return {};  // ended before showing the window
    std::istringstream tree(CommandOutput(display + "xwininfo -root -tree 2>/dev/null"));
    for (std::string line; std::getline(tree, line);) {
      // The quotes make it match the whole title: "Orvodesk" doesn't find "Orvodesk - [Untitled]".
      if (line.find("\"" + name + "\"") == std::string::npos) continue;
      if (!size.empty() && line.find(size) == std::string::npos) continue;
      std::istringstream fields(line);
      std::string id;
      fields >> id;
      // The tree lists unmapped windows as well, so each match is asked for its map state.
      const std::string info = CommandOutput(display + "xwininfo -id " + id + " 2>/dev/null");
      if (info.find("Map State: IsViewable") != std::string::npos) return id;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // polling for the window, not waiting for time
  }
  return {};
}

}  // namespace orvo::app::ui::testing
