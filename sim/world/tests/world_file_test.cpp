// World files: the default room, and the errors a bad file gets.
#include "sim/world/world_file.h"

#include <gtest/gtest.h>

#include "sim/world/testing/closed_loop_rig.h"

namespace orvo::sim::world {
namespace {

// The error cases pass this folder to ParseWorld for relative image names, and the missing-picture
// message is built from it, so that text holds wherever the test data lies.
const std::string kImages = std::string(ORVO_TESTDATA_DIR) + "/images";

TEST(WorldFile, TheDefaultRoomHasItsPostersPatchesAndBox) {
  std::string error;
  const auto world = LoadWorld(testing::DefaultWorldPath(), error);
  // ASSERT rather than EXPECT, since the lines below dereference `world`; the loader's reason is
  // printed on failure. The size checks that guard an index are ASSERTs likewise.
  ASSERT_TRUE(world) << error;
  EXPECT_EQ(world->walls.size(), 4u);
  ASSERT_EQ(world->posters.size(), 3u);
  EXPECT_EQ(world->posters[0].name, "box");
  EXPECT_EQ(world->posters[0].image->Width(), 324);
  EXPECT_EQ(world->posters[1].image->Width(), 800);
  EXPECT_EQ(world->walls[world->posters[2].wall].name, "west");
  ASSERT_EQ(world->patches.size(), 2u);
  EXPECT_EQ(world->patches[0].color, (Rgb{220, 30, 30}));
  EXPECT_EQ(world->patches[1].color, (Rgb{30, 180, 60}));
  ASSERT_EQ(world->boxes.size(), 1u);
  EXPECT_NE(world->boxes[0].texture, nullptr);
  // The file gives the heading in degrees and ParseWorld stores radians: 90 * pi / 180 =
  // 1.5707963.
  EXPECT_NEAR(world->start.theta, 1.5707963, 1e-6);
}

TEST(WorldFile, ErrorsNameTheSectionAndKey) {
  // A valid wall put before the poster and box cases, so that each fails for its own fault. The
  // unknown-wall case names a picture that exists, because pictures are loaded before wall names
  // are looked up.
  const std::string wall = "[wall a]\nfrom=0,0\nto=100,0\n";
  const struct {
    std::string text;
    std::string error;
  } cases[] = {
      {"[room]\nstart=0,0,0\n", "the world has no walls"},
      {"[wall a]\nfrom=0,0\n", "[wall a] to is missing"},
      {"[wall a]\nfrom=0,0\nto=1,x\n", "[wall a] to is not a list of 2 numbers"},
      {"[wall a]\nfrom=0,0\nto=100,0\ncolor=1,2,300\n",
       "[wall a] color has a colour value outside 0..255"},
      {wall + "[poster p]\nimage=box.png\nwall=b\nalong=50\nbottom=10\nwidth=20\n",
       "[poster p] wall names no wall: 'b'"},
      {wall + "[poster p]\nimage=none.png\nwall=a\nalong=50\nbottom=10\nwidth=20\n",
       "[poster p] image cannot be used: cannot read the image '" + kImages + "/none.png'"},
      {wall + "[box b]\ncenter=0,0\nsize=0,10\n", "[box b] size is below 1 cm"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    // ParseWorld is called directly, so the messages lack the file path that LoadWorld puts in
    // front.
    EXPECT_FALSE(ParseWorld(c.text, kImages, error));
    EXPECT_EQ(error, c.error);
  }
}

TEST(WorldFile, AFileThatCannotBeReadIsNamedWithTheReason) {
  std::string error;
  EXPECT_FALSE(LoadWorld("/nonexistent/room.world", error));
  EXPECT_EQ(error, "cannot read the world file '/nonexistent/room.world': No such file or directory");
  // A device never ends: it is refused, not read.
  EXPECT_FALSE(LoadWorld("/dev/zero", error));
  EXPECT_EQ(error, "cannot read the world file '/dev/zero': not a regular file");
}

}  // namespace
}  // namespace orvo::sim::world
