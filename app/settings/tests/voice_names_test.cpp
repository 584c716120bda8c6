/*
 * Checks the voice list from parsing to the filled combo box. A listing from a fixture file goes
 * through the parser, and a recording control host stands in for the window when the selection is
 * tested. The enumeration test runs the espeak-ng of this computer, so its result depends on what
 * is installed.
 */
#include "app/settings/voice_names.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/tests/recording_control_host.h"

namespace orvo::app {
namespace {

// A file that cannot be opened gives an empty string, so it is the caller's comparison that fails.
std::string Fixture(const std::string& name) {
  std::ifstream file(std::string(APP_SETTINGS_FIXTURES_DIR) + "/" + name, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(VoiceNames, ParsesTheVoiceListing) {
  const std::vector<std::string> expected = {"Afrikaans",
                                             "Amharic",
                                             "Aragonese",
                                             "Chinese (Mandarin, latin as English)",
                                             "Chinese (Mandarin, latin as Pinyin)",
                                             "English (Scotland)",
                                             "English (America, New York City)"};
  EXPECT_EQ(ParseEspeakVoices(Fixture("espeak_voices.txt")), expected);
  EXPECT_TRUE(ParseEspeakVoices("").empty());
  EXPECT_TRUE(ParseEspeakVoices("Pty Language Age/Gender VoiceName File Other Languages\n\n").empty());
}

TEST(VoiceNames, ThisComputersVoicesFollowSystemDefault) {
  // The stale entry must be gone afterwards; if it were kept, names[0] would not be the default.
  std::vector<std::string> names = {"stale"};
  const int count = EnumerateVoices(names);
  ASSERT_EQ(count, static_cast<int>(names.size()));
  ASSERT_GE(names.size(), 2u) << "espeak-ng lists no voices";
  EXPECT_EQ(names[0], kSystemDefaultVoice);
  EXPECT_NE(std::find(names.begin(), names.end(), "English (America)"), names.end());
}

TEST(VoiceNames, FillSelectsTheCurrentVoiceIgnoringCase) {
  constexpr ControlSpec kTable[] = {{1076, ControlKind::DropListCombo, "", Rect{}}};
  const std::vector<std::string> names = {kSystemDefaultVoice, "English (America)", "German"};
  struct Case {
    const char* current;
    int selection;
  };
  // Empty and unknown names both fall back to entry 0.
  const Case cases[] = {{"", 0}, {"German", 2}, {"english (AMERICA)", 1}, {"Klingon", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.current);
    testing::RecordingControlHost controls(kTable);
    // With this entry left in place the count would be 4, not 3.
    controls.AddItem(1076, "old");
    FillVoiceCombo(names, controls, 1076, c.current);
    EXPECT_EQ(controls.ItemCount(1076), 3);
    EXPECT_EQ(controls.GetSelection(1076), c.selection);
  }
}

}  // namespace
}  // namespace orvo::app
