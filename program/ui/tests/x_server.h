#pragma once
// For the tests that run the real program on a display: an X server of their own (Xvfb) and
// child processes with their own environment, waited for with a time limit.

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/unique_fd.h"

namespace orvo::app::ui::testing {

// Xvfb on a free display number (it reports the number it took when it is ready).
class XServer {
 public:
  XServer();
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  bool Running() const { return m_pid > 0 && !m_display.empty(); }
  const std::string& Display() const { return m_display; }  // ":N"

 private:
  pid_t m_pid = -1;
  std::string m_display;
};

// A child process; killed (SIGKILL) and reaped when the object goes if it still runs.
class ChildProcess {
 public:
  // Runs `arguments` (the first is the program) with the environment plus `environment`; its
  // standard output and error go to the files named (none: this process's own).
  ChildProcess(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& environment,
               const std::string& outputFile = {}, const std::string& errorFile = {});
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Started() const { return m_pid > 0; }
  pid_t Pid() const { return m_pid; }
  // Waits for its end; the wait status, or nullopt when it still runs after `limit`.
  std::optional<int> WaitFor(std::chrono::milliseconds limit);
  bool Signal(int number) const;

 private:
  pid_t m_pid = -1;
  platform::UniqueFd m_pidfd;
  std::optional<int> m_status;
};

// The output of a shell command.
std::string CommandOutput(const std::string& command);

// The environment of the program under test: the display, the motor boards' port, the program
// folder and the private runtime folder, the sanitizers' options for a program on Qt.
std::map<std::string, std::string> ProgramEnvironment(const std::string& display, const std::string& serialPort,
                                                      const std::string& home, const std::string& runtime);

bool FileExists(const std::string& path);
// How many times `text` holds `what` at or after `from` (a program's log, say).
std::size_t Occurrences(const std::string& text, const std::string& what, std::size_t from = 0);

// A blocking client socket on the program's port on 127.0.0.1, tried again while nothing
// listens there yet, until `program` ends or `limit` passes (then an empty one).
platform::UniqueFd ConnectWhenListening(std::uint16_t port, ChildProcess& program, std::chrono::milliseconds limit);

// Polls `condition` (screenshots, files, processes) until it holds or `limit` passes.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = std::chrono::seconds(120));

// xdotool on the server: its output. Click: the left button at a point of a window.
std::string Xdotool(const XServer& server, const std::string& arguments);
void Click(const XServer& server, const std::string& window, int x, int y);

// A screenshot: rows top-down, three bytes (red, green, blue) per pixel.
struct Screenshot {
  int width = 0;
  int height = 0;
  std::string pixels;

  const unsigned char* At(int x, int y) const {
    return reinterpret_cast<const unsigned char*>(pixels.data()) + (static_cast<std::size_t>(y) * width + x) * 3;
  }
};

// The window's pixels through ImageMagick's `import` as binary PPM; empty when it failed.
Screenshot Capture(const XServer& server, const std::string& window);

// A mapped window of the server named `name` (and of `size`, "WxH", when one is given), polled
// until it shows, `program` ends or `limit` passes: its id ("0x..."), empty when none came.
std::string WaitForWindow(const XServer& server, ChildProcess& program, const std::string& name,
                          std::chrono::milliseconds limit, const std::string& size = {});

}  // namespace orvo::app::ui::testing
