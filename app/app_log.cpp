#include "app/app_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <mutex>

#include "platform/number_text.h"
#include "platform/program_folder.h"
#include "platform/text_file.h"
#include "platform/unique_fd.h"

namespace orvo::app {
namespace {

using platform::GuiMessage;
using platform::MessageKind;

struct LogState {
  std::mutex lock;  // the file, and the fields below
  std::string path;
  LogWindow* window = nullptr;
  platform::GuiDispatcher* dispatcher = nullptr;
  std::atomic<bool> enabled{false};  // written under the lock, read without it
  std::atomic<const platform::WallClock*> clock{nullptr};
};

LogState& State() {
  static LogState state;
  return state;
}

std::string TimeStamp() {
  const platform::WallClock* clock = State().clock.load();
  const platform::LocalTime t = (clock != nullptr ? *clock : platform::SystemWallClock()).Now();
  return platform::FormatC(64, "%02d/%02d/%02d %02d:%02d:%02d.%03d ", t.month, t.day,
                           t.year - 2000, t.hour, t.minute, t.second, t.millisecond);
}

// Opens the log file for writing, created when missing.
platform::UniqueFd OpenLogFile(const std::string& path, int extraFlags) {
  return platform::UniqueFd(::open(platform::NativePath(path).c_str(),
                                   O_WRONLY | O_CREAT | O_CLOEXEC | extraFlags, 0644));
}

// Posts an error for the window to show; the log's lock is held.
void PostErrorLocked(LogState& log, const char* text) {
  if (log.dispatcher != nullptr) log.dispatcher->Post(GuiMessage(MessageKind::WM_LOG_ERROR, text));
}

// Appends with one write at the end of the file; on failure switches logging off and reports
// it once. The log's lock is held.
bool AppendLocked(LogState& log, std::string_view text) {
  if (log.path.empty()) return false;
  platform::UniqueFd fd = OpenLogFile(log.path, O_APPEND);
  const bool written = fd && platform::WriteAll(fd.Get(), text) && fd.Close() == 0;
  if (!written && log.enabled.exchange(false)) PostErrorLocked(log, kLogWriteErrorText);
  return written;
}

LogWindow* CurrentWindow() {
  LogState& log = State();
  std::lock_guard lock(log.lock);
  return log.window;
}

// Shows the line and appends it to the file, when logging is on and a file is set.
void Deliver(const std::string& line) {
  LogState& log = State();
  LogWindow* window = nullptr;
  {
    std::lock_guard lock(log.lock);
    if (!log.enabled.load() || log.path.empty()) return;
    const bool shown = log.window != nullptr && log.dispatcher != nullptr;
    if (shown && log.dispatcher->IsGuiThread()) {
      window = log.window;
    } else {
      // Posted and written in one hold of the lock: the list and the file get the lines of
      // the other threads in the same order.
      if (shown) log.dispatcher->Post(GuiMessage(MessageKind::WM_LOG_LINE, line));
      AppendLocked(log, line + "\r\n");
      return;
    }
  }
  // On the GUI thread the window is called directly, without the lock (it may log, or relay
  // the line to a peer).
  window->ShowLogLine(line);
  LogAppend(line + "\r\n");
}

}  // namespace

void LogPrintf(const char* format, ...) {
  if (!State().enabled.load()) return;
  const std::string stamp = TimeStamp();
  const std::size_t room = kMaxLogLineLength - stamp.size();
  va_list args;
  va_start(args, format);
  // One character more than fits tells a message that is too long.
  const std::string message = platform::VFormatC(room + 2, format, args);
  va_end(args);
  if (message.empty() || message.size() > room) return;
  Deliver(stamp + message);
}

void LogRemoteLine(std::string_view source, std::string_view text) {
  if (text.empty() || text.size() > kMaxLogLineLength) return;
  std::string line;
  line.reserve(source.size() + text.size() + 3);
  line.append("(").append(source).append(") ").append(text);
  Deliver(line);
}

void LogSetFile(const std::string& path) {
  LogState& log = State();
  std::lock_guard lock(log.lock);
  log.path = path;
  if (!path.empty()) OpenLogFile(path, 0);
}

void LogSetWindow(LogWindow* window, platform::GuiDispatcher* dispatcher) {
  LogState& log = State();
  {
    std::lock_guard lock(log.lock);
    log.window = window;
    log.dispatcher = dispatcher;
  }
  if (dispatcher == nullptr) return;
  dispatcher->SetHandler(MessageKind::WM_LOG_LINE, [](GuiMessage& message) -> std::intptr_t {
    if (LogWindow* current = CurrentWindow()) current->ShowLogLine(message.text);
    return 0;
  });
  dispatcher->SetHandler(MessageKind::WM_LOG_ERROR, [](GuiMessage& message) -> std::intptr_t {
    if (LogWindow* current = CurrentWindow()) current->ShowLogError(message.text);
    return 0;
  });
}

void LogSetEnabled(bool on) {
  LogState& log = State();
  std::lock_guard lock(log.lock);
  log.enabled = on;
}

bool LogIsEnabled() { return State().enabled.load(); }

bool LogAppend(std::string_view text) {
  LogState& log = State();
  std::lock_guard lock(log.lock);
  return AppendLocked(log, text);
}

bool LogErase() {
  LogState& log = State();
  LogWindow* window = nullptr;
  {
    std::lock_guard lock(log.lock);
    platform::UniqueFd fd = OpenLogFile(log.path, O_TRUNC);
    if (!fd || fd.Close() != 0) {
      PostErrorLocked(log, kLogEraseErrorText);
      return false;
    }
    if (log.dispatcher != nullptr && log.dispatcher->IsGuiThread()) window = log.window;
  }
  if (window != nullptr) window->ClearLogWindow();
  return true;
}

void LogSetClock(const platform::WallClock* clock) { State().clock = clock; }

}  // namespace orvo::app
