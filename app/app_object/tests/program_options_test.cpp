/*
 * Checks how ReadProgramOptions sorts an argument list into run, help or unknown option, and that
 * the usage text names the environment variables.
 */
#include "app/app_object/program_options.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace orvo::app {
namespace {

TEST(ProgramOptionsTest, HelpAndUnknownOptionsAreFoundBeforeTheProgramRuns) {
  struct Case {
    std::vector<std::string> arguments;
    ProgramRequest request;
    std::string unknown;
  };
  // Order matters in two rows: --help wins although the unknown --verbose stands before it, and of
  // two unknown options the first, --bogus, is the one reported.
  const Case cases[] = {
      {{}, ProgramRequest::Run, ""},
      {{"patrol.rbt"}, ProgramRequest::Run, ""},
      {{"-"}, ProgramRequest::Run, ""},  // a plain argument
      {{"--help"}, ProgramRequest::Help, ""},
      {{"patrol.rbt", "-h"}, ProgramRequest::Help, ""},
      {{"--verbose", "--help"}, ProgramRequest::Help, ""},
      {{"-x"}, ProgramRequest::UnknownOption, "-x"},
      {{"patrol.rbt", "--bogus", "-y"}, ProgramRequest::UnknownOption, "--bogus"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    const ProgramOptions options = ReadProgramOptions(c.arguments);
    EXPECT_EQ(options.request, c.request);
    EXPECT_EQ(options.unknownOption, c.unknown);
  }
  const std::string usage = ProgramUsage();
  // Searching backwards from position 0 can match only at the start, so a result of 0 means the
  // text begins with this prefix.
  EXPECT_EQ(usage.rfind("usage: orvo ", 0), 0u);
  // Every variable the program reads is named.
  for (const char* variable : {"ORVO_HOME", "ORVO_SERIAL_PORTS", "ORVO_SOUND_OUTPUT", "ORVO_SOUND_INPUT",
                               "ORVO_SIM_CAMERA", "ORVO_SYNTHETIC_CAMERA", "ORVO_CLIP_CAMERA"}) {
    EXPECT_NE(usage.find(variable), std::string::npos) << variable;
  }
}

}  // namespace
}  // namespace orvo::app
