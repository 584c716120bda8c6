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
  EXPECT_EQ(std::string(ProgramUsage()).rfind("usage: orvo ", 0), 0u);
}

}  // namespace
}  // namespace orvo::app
