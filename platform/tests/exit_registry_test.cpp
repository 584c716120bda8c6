#include "platform/exit_registry.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace orvo::platform {
namespace {

// Writes its name to stderr when ended, where the death test reads it.
struct Ender {
  std::string name;
  void End() { std::fputs(("[" + name + "]").c_str(), stderr); }
};

// A second kind of object, with a list of its own.
struct LaterEnder : Ender {
  void EndLater() { End(); }
};

using Enders = ExitRegistry<Ender, &Ender::End>;
using LaterEnders = ExitRegistry<LaterEnder, &LaterEnder::EndLater>;

TEST(ExitRegistryDeathTest, ExitEndsTheListedObjectsListsArmedLaterFirst) {
  EXPECT_EXIT(
      {
        Ender kept{"kept"};
        Ender removed{"removed"};
        LaterEnder later{{"later"}};
        ASSERT_TRUE(Enders::ArmAtExit());
        ASSERT_TRUE(LaterEnders::ArmAtExit());
        Enders::Add(&kept);
        Enders::Add(&removed);
        LaterEnders::Add(&later);
        Enders::Remove(&removed);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "^\\[later\\]\\[kept\\]$");
}

}  // namespace
}  // namespace orvo::platform
