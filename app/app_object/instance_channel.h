#pragma once
// One running copy of the program per program folder. The first copy takes the instance lock
// (a file lock in the user's private runtime folder, named after the program folder) and
// listens on a local socket beside it; a copy started later finds the lock taken, connects,
// hands over the behaviour file named on its command line, and exits.
//
// Protocol on the socket (the later copy speaks first, then shuts its side down):
//   request  "orvo 1\n" followed by the file's full path (nothing when no file was named)
//   reply    "<exclusion> <copydata>\n": the answer to WM_APP_EXCLUSION (kAppExclusionAnswer
//            from a running main window) and the answer to WM_COPYDATA (1 when the file was
//            opened, 0 otherwise or when no file was named). "<exclusion> " is sent as soon as
//            it is known, the rest once the file is open (after any question to the user).
// Both sides check the peer's credentials (SO_PEERCRED): a peer of another user is refused.
// The running copy's GUI thread answers through the GUI dispatcher: WM_APP_EXCLUSION brings
// the main window to the front; WM_COPYDATA (text: the path, wParam: 0) offers the file.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

#include "platform/gui_dispatcher.h"
#include "platform/unique_fd.h"

namespace orvo::app {

// What a running main window answers to WM_APP_EXCLUSION: the message's own number.
inline constexpr std::intptr_t kAppExclusionAnswer =
    static_cast<std::intptr_t>(platform::MessageKind::WM_APP_EXCLUSION);

// The copy-data answer of a file handed over while the running copy was still busy with it
// (asking the user whether to save the set it has, for instance).
inline constexpr std::intptr_t kCopyDataPending = -1;

// How long a later copy waits for the running copy's answer before taking it as hung.
inline constexpr std::chrono::milliseconds kInstanceAnswerTimeout{5000};

struct InstancePaths {
  std::string lockFile;
  std::string socketFile;
};

struct InstancePathsResult {
  std::optional<InstancePaths> paths;  // nullopt: no private runtime folder could be had
  bool deniedByOtherUser = false;      // the runtime folder belongs to another user
};

struct RuntimeFolderResult {
  std::optional<std::string> folder;  // nullopt: none could be had
  bool deniedByOtherUser = false;     // /tmp/orvo-<uid> belongs to another user
};

// The user's private runtime folder: $XDG_RUNTIME_DIR when it is a folder of this user, else
// /tmp/orvo-<uid> (created private; refused when it is not this user's private folder).
RuntimeFolderResult PrivateRuntimeFolder();

// The lock and socket files of a program folder, in the private runtime folder. Named "orvo-"
// and 16 hexadecimal digits of the MD5 of the folder's canonical path.
InstancePathsResult InstancePathsFor(const std::string& programFolder);

// The running copy's side: holds the instance lock and answers later copies on a thread of its
// own, which it stops and joins when it goes (the socket file and then the lock file are
// removed before the lock is released, so no files pile up in the runtime folder). The
// dispatcher must outlive it.
class InstanceServer {
 public:
  InstanceServer(platform::UniqueFd lock, std::string lockFile, platform::UniqueFd listener,
                 std::string socketFile, platform::GuiDispatcher& dispatcher);
  ~InstanceServer();
  InstanceServer(const InstanceServer&) = delete;
  InstanceServer& operator=(const InstanceServer&) = delete;

  // True when later copies can reach this one (the socket is listening).
  bool Listening() const { return static_cast<bool>(m_listener); }

 private:
  void Serve(std::stop_token stop);
  void Answer(int connection, const std::stop_token& stop);

  platform::UniqueFd m_lock;
  std::string m_lockFile;
  platform::UniqueFd m_listener;
  platform::UniqueFd m_wake;  // eventfd that ends the thread's wait
  std::string m_socketFile;
  platform::GuiDispatcher& m_dispatcher;
  std::jthread m_thread;  // last: started when the rest is set, stopped first
};

enum class InstanceCheck {
  OnlyCopy,    // this is the only copy: it runs (with `server` when the lock could be set up)
  HandedOver,  // a running copy answered: this copy exits
  NoAnswer,    // a copy runs but did not answer (starting, hung, another user's): exit silently
};

struct SingleInstance {
  InstanceCheck check = InstanceCheck::OnlyCopy;
  std::unique_ptr<InstanceServer> server;
  std::intptr_t copyDataAnswer = 0;  // HandedOver: the running copy's answer for the file, or
                                     // kCopyDataPending
};

// Takes the instance lock of the program folder, or hands `file` (empty: none) to the copy
// that holds it.
SingleInstance CheckSingleInstance(const std::string& programFolder, const std::string& file,
                                   platform::GuiDispatcher& dispatcher,
                                   std::chrono::milliseconds answerTimeout = kInstanceAnswerTimeout);

}  // namespace orvo::app
