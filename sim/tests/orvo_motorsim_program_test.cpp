// The program orvo-motorsim: prints its port, serves it, ends cleanly on SIGTERM.
#include <signal.h>
#include <termios.h>

#include <string>

#include <gtest/gtest.h>

#include "sim/battery_model.h"
#include "sim/tests/program_runner.h"
#include "sim/tests/terminal_client.h"
#include "sim/wire_protocol.h"

namespace orvo::sim {
namespace {

using testing::Bytes;
using testing::Program;
using testing::Request;
using testing::TerminalClient;

TEST(OrvoMotorsimProgram, ServesItsBoardsOnThePrintedPortUntilTerminated) {
  Program program({"--boards", "3,4", "--battery", "11.5"});
  ASSERT_TRUE(program.Started());
  const std::string path = program.FirstLine();
  ASSERT_FALSE(path.empty());
  TerminalClient client(path, B38400);
  ASSERT_TRUE(client.IsOpen());
  const std::uint16_t reading = BatteryModel::ChannelReading(11.5);
  const Bytes reply = client.Exchange(Request(4, wire::kReadAnalog, {7}), 4);
  ASSERT_EQ(reply.size(), 4u);
  EXPECT_EQ(reply[0], wire::kStatusOk);
  EXPECT_EQ(reply[2] << 8 | reply[3], reading);
  EXPECT_EQ(program.Finish(SIGTERM), 0);
}

TEST(OrvoMotorsimProgram, RefusesBadArgumentsWithNothingOnItsOutput) {
  for (const char* bad : {"--boards", "--battery", "--speed"}) {
    Program program({bad, "x"});
    ASSERT_TRUE(program.Started());
    EXPECT_EQ(program.AllOutput(), "") << bad;  // the usage goes to standard error
    EXPECT_EQ(program.Finish(), 2) << bad;
  }
}

TEST(OrvoMotorsimProgram, HelpPrintsTheUsageAndExits) {
  Program program({"--help"});
  ASSERT_TRUE(program.Started());
  const std::string usage = program.AllOutput();
  EXPECT_EQ(usage.rfind("usage: orvo-motorsim ", 0), 0u) << usage;
  EXPECT_NE(usage.find("0 to 31"), std::string::npos);
  EXPECT_NE(usage.find("pseudo-terminal's path"), std::string::npos);
  EXPECT_EQ(program.Finish(), 0);
}

}  // namespace
}  // namespace orvo::sim
