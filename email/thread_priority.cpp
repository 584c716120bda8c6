#include "email/thread_priority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace orvo::email {

bool LowerCurrentThreadPriority() {
  // On Linux the nice value is per thread when addressed by thread id.
  const auto thread = static_cast<id_t>(::syscall(SYS_gettid));
  errno = 0;
  const int current = ::getpriority(PRIO_PROCESS, thread);
  if (errno != 0) return false;
  return ::setpriority(PRIO_PROCESS, thread, current + 1) == 0;
}

}  // namespace orvo::email
