#pragma once
// Runs a program (found on PATH, no shell) with the given arguments and collects what it writes
// to its standard output. Its standard input and error are /dev/null. Blocks until it ends.

#include <string>
#include <vector>

namespace orvo::platform {

// True when the program ran and exited with status 0; `output` holds its standard output
// (also what it wrote before a failure).
bool ReadCommandOutput(const std::vector<std::string>& arguments, std::string& output);

}  // namespace orvo::platform
