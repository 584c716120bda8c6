/*
 * Turns a list of words into a new process through posix_spawnp, with the child's descriptors,
 * signals and session set by file actions and attributes.
 */
#include "platform/spawn_program.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>

#include <cerrno>

extern char** environ;

namespace orvo::platform {

int SpawnDetached(const std::vector<std::string>& argv, pid_t& pid) {
  if (argv.empty()) return EINVAL;
  // The pointers borrow argv's strings, which must stay unchanged until the spawn call returns;
  // the closing null marks the end of the list.
  std::vector<char*> args;
  for (const std::string& word : argv) args.push_back(const_cast<char*>(word.c_str()));
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawnattr_init(&attributes);
  ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  ::posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  // Its own session; our blocked and handled signals are not its business.
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  // exec resets handled signals but keeps ignored ones ignored, so without this set a parent that
  // ignores SIGPIPE would pass that on.
  for (const int signal : {SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGTERM, SIGCHLD, SIGUSR1, SIGUSR2, SIGALRM}) {
    sigaddset(&defaults, signal);
  }
  ::posix_spawnattr_setsigmask(&attributes, &none);
  ::posix_spawnattr_setsigdefault(&attributes, &defaults);
  ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  pid_t child = 0;
  // The error number is the return value, not errno; `pid` is meaningful only when it is 0.
  const int error = ::posix_spawnp(&child, args[0], &actions, &attributes, args.data(), environ);
  ::posix_spawnattr_destroy(&attributes);
  ::posix_spawn_file_actions_destroy(&actions);
  pid = child;
  return error;
}

}  // namespace orvo::platform
