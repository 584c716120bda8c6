/*
 * Turns a stored command line into a started process on the action's worker thread and reports 1
 * for success or 0 for failure. Launch stores the text and starts the worker, whose Execute splits
 * it and passes program and arguments to Spawn. Spawn starts an executable directly or gives a
 * document or URL to the desktop opener. Directly started children go to ChildReaper, whose own
 * thread collects their exit status; an opener goes there only when a stop interrupts the wait for
 * it. The reaper shares its queue under a lock and is woken through an eventfd.
 */
#include "behaviors/run_program_action.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>

#include "app/app_log.h"
#include "behaviors/program_paths.h"
#include "platform/spawn_program.h"

namespace orvo::behaviors {
namespace {

// The error of a name that is neither a program, a document nor a URL: no such file.
constexpr int kNotFound = ENOENT;
// How often the wait for the desktop opener looks at the stop event.
constexpr std::chrono::milliseconds kOpenerPoll{50};

bool IsExecutableFile(const std::string& path) {
  struct stat info {};
  // The regular-file test matters because folders usually carry the execute bit too and would pass
  // access() alone.
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

bool Exists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

// True when `name` (without a slash) is an executable in a folder of PATH.
bool FoundOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string folders = path != nullptr ? path : "/bin:/usr/bin";
  std::size_t start = 0;
  // The <= gives a trailing colon its last, empty entry: for "/bin:" the second pass begins at 5,
  // the size, and looks in the current folder, as for any empty entry.
  while (start <= folders.size()) {
    std::size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    const std::string folder = end > start ? folders.substr(start, end - start) : ".";
    if (IsExecutableFile(folder + "/" + name)) return true;
    start = end + 1;
  }
  return false;
}

// A child killed by a signal gets 128 plus the signal number, as in a shell: SIGKILL (9) gives
// 137. The result is therefore nonzero and counts as an error.
int ExitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

int PidFdOpen(int pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

}  // namespace

std::vector<std::string> SplitArgumentWords(const std::string& arguments) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  bool quoted = false;
  for (const char c : arguments) {
    if (c == '"') {
      quoted = !quoted;
      // A quote opens a word even if no character follows, which keeps "" as an empty word. Quotes
      // can also sit inside a word: a"b c"d becomes the single word ab cd.
      inWord = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

std::string ProgramPath(const std::string& program) {
  std::string path;
  for (const char c : program) {
    if (c == '"') continue;
    path += c == '\\' ? '/' : c;
  }
  return path;
}

bool IsUrl(const std::string& text) {
  const std::size_t colon = text.find(':');
  // A colon at index 1, as in C:/x, is a drive letter, and a colon at the very end has nothing
  // after it; neither is a URL.
  if (colon == std::string::npos || colon < 2 || colon + 1 >= text.size()) return false;
  const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (!letter(text[0])) return false;
  for (std::size_t i = 1; i < colon; ++i) {
    const char c = text[i];
    if (!letter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

// --- The reaper -----------------------------------------------------------------------------

ChildReaper::ChildReaper() : m_wakeFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

ChildReaper::~ChildReaper() {
  // Set before the wake-up is written. In the other order the thread could wake, still read false
  // and go back to a poll without a timeout, and the join would never return.
  m_bEnding.store(true);
  {
    std::lock_guard lock(m_lock);
    if (m_thread.joinable() && m_wakeFd >= 0) {
      const std::uint64_t one = 1;
      [[maybe_unused]] const ssize_t written = ::write(m_wakeFd, &one, sizeof one);
    }
  }
  if (m_thread.joinable()) m_thread.join();
  // Closed only after the join, since the thread polls and reads this descriptor until it ends.
  if (m_wakeFd >= 0) ::close(m_wakeFd);
}

void ChildReaper::Adopt(int pid) {
  // Counted before the pid is queued, so the thread cannot reap the child and subtract it first,
  // which would take Pending() below zero.
  m_pending.fetch_add(1);
  std::lock_guard lock(m_lock);
  m_adopted.push_back(pid);
  if (!m_thread.joinable()) m_thread = std::thread([this] { Loop(); });
  // The eventfd keeps its count until read, so a wake-up written while the thread is not yet in
  // poll makes the next poll return at once.
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = ::write(m_wakeFd, &one, sizeof one);
}

void ChildReaper::Loop() {
  struct Child {
    int pid;
    int fd;  // pidfd, -1 when the system offers none (then polled)
  };
  std::vector<Child> children;
  while (!m_bEnding.load()) {
    {
      std::lock_guard lock(m_lock);
      for (const int pid : m_adopted) children.push_back({pid, PidFdOpen(pid)});
      m_adopted.clear();
    }
    // Reap every child that has ended.
    for (auto it = children.begin(); it != children.end();) {
      int status = 0;
      const pid_t done = ::waitpid(it->pid, &status, WNOHANG);
      // ECHILD means there is no such child left to wait for, so it is dropped as well; otherwise
      // it would stay in the list and in Pending() for good.
      if (done == it->pid || (done < 0 && errno == ECHILD)) {
        if (it->fd >= 0) ::close(it->fd);
        it = children.erase(it);
        m_pending.fetch_sub(1);
      } else {
        ++it;
      }
    }
    // The wake descriptor stays at index 0, where the check after the poll looks for it.
    std::vector<pollfd> fds{{m_wakeFd, POLLIN, 0}};
    bool polled = false;
    for (const Child& child : children) {
      if (child.fd >= 0) {
        fds.push_back({child.fd, POLLIN, 0});
      } else {
        polled = true;
      }
    }
    // A pidfd becomes readable when its process ends, so the wait needs no timeout. One child
    // without a pidfd is enough to switch to a look every 100 ms.
    const int ready = ::poll(fds.data(), fds.size(), polled ? 100 : -1);
    if (ready > 0 && (fds[0].revents & POLLIN) != 0) {
      // Reading resets the counter to zero; left unread, it would make every later poll return
      // immediately.
      std::uint64_t count = 0;
      [[maybe_unused]] const ssize_t got = ::read(m_wakeFd, &count, sizeof count);
    }
  }
  for (const Child& child : children) {
    if (child.fd >= 0) ::close(child.fd);
  }
}

// --- The action -----------------------------------------------------------------------------

CRunProgramAction::~CRunProgramAction() { CThreadAction::Stop(); }

void CRunProgramAction::Launch(const std::string& commandLine) {
  CThreadAction::Stop();  // the worker reads the text: no run may be in progress
  m_commandLine = commandLine;
  Start();
}

int CRunProgramAction::Execute() {
  std::string program, arguments;
  if (!SplitCommandLine(m_commandLine, program, arguments)) {
    app::LogPrintf("%s", kUnmatchedQuoteText);
    return 0;
  }
  if (program.empty()) {
    app::LogPrintf("%s", kNothingToRunText);
    return 0;
  }
  const int error = Spawn(ProgramPath(program), SplitArgumentWords(arguments));
  std::string shown = m_commandLine;
  if (shown.size() >= kLaunchLogLimit) shown = shown.substr(0, kLaunchLogLimit) + "...";
  if (error != 0) {
    app::LogPrintf(kLaunchErrorText, error, shown.c_str());
    return 0;
  }
  app::LogPrintf(kLaunchedText, shown.c_str());
  return 1;
}

int CRunProgramAction::Spawn(const std::string& program, const std::vector<std::string>& arguments) {
  if (program.empty()) return kNotFound;
  bool executable = false;
  bool document = false;
  if (program.find('/') != std::string::npos) {
    executable = IsExecutableFile(program);
    document = !executable && (Exists(program) || IsUrl(program));
  } else {
    // A bare name is tried on PATH first. A file of that name in the current folder counts only as
    // a document, so it goes to the opener even if it has the execute bit.
    executable = FoundOnPath(program);
    document = !executable && (Exists(program) || IsUrl(program));
  }
  if (document) return OpenWithDesktop(program);
  if (!executable) return kNotFound;
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  pid_t pid = 0;
  const int error = platform::SpawnDetached(argv, pid);
  // Adopted only on success, as there is no child to reap otherwise.
  if (error == 0) m_reaper.Adopt(pid);
  return error;
}

int CRunProgramAction::OpenWithDesktop(const std::string& target) {
  pid_t pid = 0;
  if (const int error = platform::SpawnDetached({kDesktopOpener, target}, pid); error != 0) return error;
  // The opener hands the target to its program and ends; a Stop leaves it to the reaper.
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    // The opener's exit status doubles as the error code: 0 is success, and any other value is
    // logged by Execute as the launch error.
    if (done == pid) return ExitCodeOf(status);
    if (done < 0 && errno != EINTR) return errno;
    // Serves as both the pause between two looks at the child and the stop check. On a stop the
    // opener keeps running, and EINTR makes Execute report failure.
    if (m_stopEvent.WaitFor(kOpenerPoll)) {
      m_reaper.Adopt(pid);
      return EINTR;
    }
  }
}

}  // namespace orvo::behaviors
