#include "app/indicators/help_topics.h"

#include <array>
#include <utility>

namespace orvo::app {
namespace {

// Dialog template -> topic.
constexpr std::array<std::pair<int, int>, 15> kTopics = {{
    {134, 1025},  // Sight
    {133, 1026},  // Camera
    {149, 1027},  // Sound
    {152, 1028},  // Remote Control
    {292, 1029},  // Email
    {297, 1030},  // Motion
    {320, 1031},  // Obstacle Avoidance
    {173, 1032},  // About
    {304, 1034},  // behaviour Recognition
    {303, 1035},  // behaviour Sound
    {293, 1036},  // Photo
    {300, 1037},  // Video
    {302, 1038},  // behaviour Motion
    {305, 1039},  // Run
    {319, 1040},  // behaviour Avoidance
}};

// Dialog template -> guide page, for dialogs without a topic.
constexpr std::array<std::pair<int, const char*>, 3> kGuidePages = {{
    {139, "objects.html"},         // Add, Modify and Capture Object
    {330, "log.html"},             // the Log page
    {336, "text-interface.html"},  // API In Use
}};

}  // namespace

int HelpTopicOfTemplate(int dialogTemplate) {
  for (const auto& [templ, topic] : kTopics) {
    if (templ == dialogTemplate) return topic;
  }
  return 0;
}

int HelpTopicOf(std::uint32_t data, unsigned command) {
  if (command != HELP_CONTEXT || data < kHelpDialogBase) return 0;
  const std::uint32_t templ = data - kHelpDialogBase;
  if (templ > 0xFFFF) return 0;
  return HelpTopicOfTemplate(static_cast<int>(templ));
}

std::string HelpPageOf(std::uint32_t data, unsigned command) {
  if (const int topic = HelpTopicOf(data, command); topic != 0) return HelpPageName(topic);
  if (command == HELP_CONTEXT && data >= kHelpDialogBase) {
    for (const auto& [templ, page] : kGuidePages) {
      if (static_cast<std::uint32_t>(templ) == data - kHelpDialogBase) return page;
    }
  }
  return kDefaultHelpPage;
}

std::string HelpPageName(int topic) {
  if (topic == 0) return kDefaultHelpPage;
  return std::to_string(topic) + ".html";
}

}  // namespace orvo::app
