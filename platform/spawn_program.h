#pragma once
// Starting another program without a shell: the words are its argv as they stand (the first is
// looked up on PATH when it has no slash). The child reads the null device, inherits no
// descriptor beyond 0-2, runs in a session of its own and starts with every signal unblocked
// and the usual ones at their defaults. Its caller reaps it.

#include <sys/types.h>

#include <string>
#include <vector>

namespace orvo::platform {

// 0 and the child's id in `pid`, or the spawn's error number (ENOENT for a program not found).
int SpawnDetached(const std::vector<std::string>& argv, pid_t& pid);

}  // namespace orvo::platform
