#pragma once
// Test helper: the program orvo-motorsim started with arguments, its standard output on a pipe.

#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/unique_fd.h"

namespace orvo::sim::testing {

class Program {
 public:
  explicit Program(std::vector<std::string> arguments);
  // Kills the program when it still runs.
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  bool Started() const { return m_pid > 0; }

  // The next line of output (without its line end); empty when none comes in 10 s.
  std::string FirstLine() { return NextLine(); }
  std::string NextLine();
  // All of its standard output, once it has ended (empty when that takes more than 10 s).
  std::string AllOutput();

  // The exit status after `signal` (none: wait for the program to end by itself).
  int Finish(int signal = 0);

 private:
  pid_t m_pid = -1;
  platform::UniqueFd m_output;
};

}  // namespace orvo::sim::testing
