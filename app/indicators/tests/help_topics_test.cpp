#include "app/indicators/help_topics.h"

#include <gtest/gtest.h>

namespace orvo::app {
namespace {

TEST(HelpTopics, WinHelpTemplateTable) {
  struct Case {
    std::uint32_t data;
    unsigned command;
    int topic;
  };
  const Case cases[] = {
      {0x20000 + 134, HELP_CONTEXT, 1025},  // Sight
      {0x20000 + 133, HELP_CONTEXT, 1026},  // Camera
      {0x20000 + 149, HELP_CONTEXT, 1027},  // Sound
      {0x20000 + 152, HELP_CONTEXT, 1028},  // Remote Control
      {0x20000 + 292, HELP_CONTEXT, 1029},  // Email
      {0x20000 + 297, HELP_CONTEXT, 1030},  // Motion
      {0x20000 + 320, HELP_CONTEXT, 1031},  // Obstacle Avoidance
      {0x20000 + 173, HELP_CONTEXT, 1032},  // About
      {0x20000 + 304, HELP_CONTEXT, 1034},  // behaviour Recognition
      {0x20000 + 303, HELP_CONTEXT, 1035},  // behaviour Sound
      {0x20000 + 293, HELP_CONTEXT, 1036},  // Photo
      {0x20000 + 300, HELP_CONTEXT, 1037},  // Video
      {0x20000 + 302, HELP_CONTEXT, 1038},  // behaviour Motion
      {0x20000 + 305, HELP_CONTEXT, 1039},  // Run
      {0x20000 + 319, HELP_CONTEXT, 1040},  // behaviour Avoidance
      {0x20000 + 330, HELP_CONTEXT, 0},     // the Log page has no topic
      {0x20000 + 297, HELP_FINDER, 0},      // another command: the default page
      {297, HELP_CONTEXT, 0},               // not a dialog's number
      {0xFFFFFFFF, HELP_CONTEXT, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data);
    EXPECT_EQ(HelpTopicOf(c.data, c.command), c.topic);
  }
  EXPECT_EQ(HelpPageName(0), "index.html");
  EXPECT_EQ(HelpPageName(1030), "1030.html");
}

TEST(HelpTopics, PagesShownByWinHelp) {
  struct Case {
    std::uint32_t data;
    unsigned command;
    const char* page;
  };
  const Case cases[] = {
      {0x20000 + 297, HELP_CONTEXT, "1030.html"},            // a topic: its page
      {0x20000 + 139, HELP_CONTEXT, "objects.html"},         // Add, Modify and Capture Object
      {0x20000 + 330, HELP_CONTEXT, "log.html"},             // the Log page
      {0x20000 + 336, HELP_CONTEXT, "text-interface.html"},  // API In Use
      {0x20000 + 102, HELP_CONTEXT, "index.html"},           // the main window: the default page
      {0x20000 + 139, HELP_FINDER, "index.html"},
      {139, HELP_CONTEXT, "index.html"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data);
    EXPECT_EQ(HelpPageOf(c.data, c.command), c.page);
  }
}

}  // namespace
}  // namespace orvo::app
