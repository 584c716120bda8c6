#include "platform/command_output.h"

#include <gtest/gtest.h>

namespace orvo::platform {
namespace {

TEST(CommandOutput, CollectsOutputAndExitStatus) {
  std::string output;
  EXPECT_TRUE(ReadCommandOutput({"printf", "a b\\nc"}, output));
  EXPECT_EQ(output, "a b\nc");
  // The arguments reach the program as they are: no shell reads them.
  EXPECT_TRUE(ReadCommandOutput({"printf", "%s", "$HOME; echo x"}, output));
  EXPECT_EQ(output, "$HOME; echo x");
  EXPECT_FALSE(ReadCommandOutput({"false"}, output));
  EXPECT_FALSE(ReadCommandOutput({"orvo-no-such-program"}, output));
  EXPECT_TRUE(output.empty());
  EXPECT_FALSE(ReadCommandOutput({}, output));
}

}  // namespace
}  // namespace orvo::platform
