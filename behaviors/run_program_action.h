#pragma once
// CRunProgramAction: starts the program or opens the document that a behaviour's RunFileName
// names (a command line: program or document, then optional arguments), on a worker thread so
// that the GUI thread never waits.
//
// The text is never handed to a shell. The program part (quotes removed, backslashes made
// slashes) and the arguments (words split at blanks outside double quotes, quotes removed)
// become an argv:
//   - an executable (a path, or a name found on PATH) starts with posix_spawnp;
//   - an existing document (or folder) or a URL opens with the desktop's association through
//     "xdg-open", which gets that one argument and no others;
//   - anything else fails with error number 2 (no such file).
// The child runs in its own session with its standard input from the null device and no
// descriptor of ours besides standard output and error. It is reaped when it ends and never
// awaited; "xdg-open" itself is awaited (its exit status is the result), the program it starts is
// not.

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "behaviors/thread_action.h"

namespace orvo::behaviors {

inline constexpr const char* kUnmatchedQuoteText = "Unmatched quote in run file name";
inline constexpr const char* kNothingToRunText = "No program or file name to run was specified";
inline constexpr const char* kLaunchedText = "Successfully launched '%s'";
inline constexpr const char* kLaunchErrorText = "Error code %d trying to launch '%s'";
// A command line of this many characters or more is cut to them (and "...") in the log.
inline constexpr std::size_t kLaunchLogLimit = 400;
// The opener of documents and URLs, looked up on PATH.
inline constexpr const char* kDesktopOpener = "xdg-open";

// Argument words of a command line's argument part: split at blanks outside double quotes,
// quotes removed (an empty quoted word "" is kept as an empty word).
std::vector<std::string> SplitArgumentWords(const std::string& arguments);
// The program part as a path: quotes removed, backslashes made slashes.
std::string ProgramPath(const std::string& program);
// "scheme:..." with a scheme of two or more letters (a drive letter is not a scheme).
bool IsUrl(const std::string& text);

// Waits for started children in the background and reaps each as it ends, so that none stays a
// zombie. One thread, started with the first child and ended with the object; a child still
// running then is left to the system.
class ChildReaper {
 public:
  ChildReaper();
  ~ChildReaper();
  ChildReaper(const ChildReaper&) = delete;
  ChildReaper& operator=(const ChildReaper&) = delete;

  // Any thread.
  void Adopt(int pid);
  // Children adopted and not yet reaped.
  int Pending() const { return m_pending.load(); }

 private:
  void Loop();

  int m_wakeFd = -1;  // eventfd: a new child or the end
  std::mutex m_lock;
  std::vector<int> m_adopted;  // guarded by m_lock: handed to the thread
  std::atomic<int> m_pending{0};
  std::atomic<bool> m_bEnding{false};
  std::thread m_thread;
};

class CRunProgramAction final : public CThreadAction {
 public:
  CRunProgramAction() = default;
  ~CRunProgramAction() override;

  // Stores the text and starts the worker (GUI thread).
  void Launch(const std::string& commandLine);
  const ChildReaper& Reaper() const { return m_reaper; }

 protected:
  int Execute() override;

 private:
  // 0 when the child started (or the opener succeeded), else the error code.
  int Spawn(const std::string& program, const std::vector<std::string>& arguments);
  int OpenWithDesktop(const std::string& target);

  std::string m_commandLine;  // written before the worker starts, read by it
  ChildReaper m_reaper;
};

}  // namespace orvo::behaviors
