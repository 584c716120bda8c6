#pragma once
// The options of the program `orvo`, looked at before anything else runs (no display is needed
// for them): "--help" (or "-h") asks for the usage; any other argument that starts with '-' is
// an unknown option. Plain arguments are left to the command line (CAppCommandLineInfo).

#include <span>
#include <string>

namespace orvo::app {

enum class ProgramRequest {
  Run,            // no option: the program runs
  Help,           // print the usage on standard output and exit 0
  UnknownOption,  // print the option and the usage on standard error and exit 2
};

struct ProgramOptions {
  ProgramRequest request = ProgramRequest::Run;
  std::string unknownOption;  // UnknownOption: the first one
};

// Every argument after the program's name. "--help" anywhere wins over an unknown option.
ProgramOptions ReadProgramOptions(std::span<const std::string> arguments);

// The usage text, ending with a line end.
const char* ProgramUsage();

}  // namespace orvo::app
