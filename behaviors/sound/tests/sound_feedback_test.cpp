// The spoken feedback for recognised objects and Try It, over a recorded player and a virtual
// clock.

#include <gtest/gtest.h>

#include "app/objects/object_library_entry.h"
#include "app/tests/scripted_prompts.h"
#include "behaviors/sound/sound_feedback.h"

namespace orvo::behaviors {
namespace {

// Holds what surrounds one CSoundFeedback: two entries with the phrases "a cup" and "a ball", a
// virtual clock, and flags that the callbacks read and write.
class SoundFeedback : public ::testing::Test {
 protected:
  SoundFeedback() {
    for (const char* name : {"cup", "ball"}) {
      app::CObjectLibraryEntry entry;
      entry.m_name = name;
      entry.m_phrase = std::string("a ") + name;
      entries.push_back(entry);
    }
  }

  // The callbacks capture this and read the members when they are called, so a test can change
  // soundOn or busy after making the object. The fixture must outlive what Make returns.
  CSoundFeedback Make() {
    return CSoundFeedback(SoundFeedbackEnvironment{
        prompts, clock, [this] { return settings; }, [this] { return soundOn; }, [this] { soundOn = true; },
        [this] { return busy; },
        [this] {
          ++stops;
          busy = false;
        },
        [this](const std::string& file, const std::string& phrase, const std::string& voice) {
          // One string per playback keeps file, phrase and voice together; a missing file shows as
          // an empty first part, as in "|again|v".
          played.push_back(file + "|" + phrase + "|" + voice);
        },
        nullptr});
  }

  // One frame whose first object is entry `index`, one second after the previous frame.
  void Frame(CSoundFeedback& feedback, int index) {
    clock.AdvanceMs(1000);
    feedback.PlayObjectFeedback(index, entries[static_cast<std::size_t>(index)]);
  }

  app::testing::ScriptedPrompts prompts;
  platform::VirtualClock clock{100000};
  SoundPageSettings settings;
  std::vector<app::CObjectLibraryEntry> entries;
  bool soundOn = true;
  bool busy = false;
  int stops = 0;
  std::vector<std::string> played;
};

TEST_F(SoundFeedback, ObjectsAreSpokenAfterTheirFramesAndNotRepeatedTooSoon) {
  struct Case {
    const char* name;
    SoundPageSettings settings;
    bool soundOn;
    bool busy;
    std::vector<int> frames;   // the first object of each frame, one second apart
    std::vector<int> spokenAt;  // the frames (from 0) after which something was played
  };
  auto with = [](auto change) {
    SoundPageSettings s;
    change(s);
    return s;
  };
  // Cases that keep the default threshold and do speak first do so at frame 1, the second in a
  // row. In the restart case frame 2 breaks the run, so frames 3 to 6 are the four that count.
  // With an interval of 3, frame 4 is exactly 3 seconds after frame 1 and stays silent; frame 5,
  // at 4 seconds, speaks.
  const Case cases[] = {
      {"threshold 3: the fourth consecutive frame", with([](auto& s) { s.RecognitionSequentialFramesThreshold = 3; }),
       true, false, {0, 0, 0, 0, 0}, {3}},
      {"threshold 3: another object restarts the count",
       with([](auto& s) { s.RecognitionSequentialFramesThreshold = 3; }), true, false, {0, 0, 1, 0, 0, 0, 0}, {6}},
      {"repeat after more than the interval", with([](auto& s) { s.RecognitionRepeatInterval = 3; }), true, false,
       {0, 0, 0, 0, 0, 0}, {1, 5}},
      {"a new object before a repeat", with([](auto& s) {
         // Frame 3 comes 2 seconds after frame 1 spoke, past the interval of 1, but object 0 stays
         // silent until object 1 has been spoken at frame 5; then it may speak again at frame 7.
         s.RecognitionRepeatInterval = 1;
         s.RecognitionNewObjectBeforeRepeat = 1;
       }),
       true, false, {0, 0, 0, 0, 1, 1, 0, 0}, {1, 5, 7}},
      {"speaking turned off", with([](auto& s) { s.RecognitionSpeakObject = 0; }), true, false, {0, 0, 0}, {}},
      {"muted", SoundPageSettings(), false, false, {0, 0, 0}, {}},
      {"busy without interrupt skips", with([](auto& s) { s.SoundInterrupt = 0; }), true, true, {0, 0, 0}, {}},
      {"busy with interrupt stops and plays", SoundPageSettings(), true, true, {0, 0}, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    settings = c.settings;
    soundOn = c.soundOn;
    played.clear();
    stops = 0;
    CSoundFeedback feedback = Make();
    std::vector<int> spokenAt;
    for (std::size_t i = 0; i < c.frames.size(); ++i) {
      // Set again for each frame, because a stop in an earlier frame clears it.
      busy = c.busy;
      const std::size_t before = played.size();
      Frame(feedback, c.frames[i]);
      if (played.size() > before) spokenAt.push_back(static_cast<int>(i));
    }
    EXPECT_EQ(spokenAt, c.spokenAt);
    // Frame 0 finds the player busy too, but nothing is due yet, so it must not cause a stop.
    if (c.busy && c.settings.SoundInterrupt != 0) EXPECT_EQ(stops, static_cast<int>(c.spokenAt.size()));
  }
}

TEST_F(SoundFeedback, AnObjectWithoutSoundOrPhraseIsSilentAndTheVoiceIsTheSoundPages) {
  settings.SoundTTSVoice = "English (America)";
  entries[0].m_soundFile = "sounds\\cup.wav";
  entries[1].m_phrase.clear();
  CSoundFeedback feedback = Make();
  // Entry 1 has neither file nor phrase and stays silent even at its second frame, where the
  // default threshold would let it speak.
  Frame(feedback, 1);
  Frame(feedback, 1);
  Frame(feedback, 0);
  Frame(feedback, 0);
  EXPECT_EQ(played, std::vector<std::string>{"sounds\\cup.wav|a cup|English (America)"});
}

TEST_F(SoundFeedback, TryItAsksToUnmuteAndPlaysOnlyWhenSoundIsOn) {
  settings.SoundTTSVoice = "v";
  CSoundFeedback feedback = Make();
  feedback.TrySound("f.wav", "hello");
  EXPECT_TRUE(prompts.Boxes().empty());

  soundOn = false;
  // The answer is set before the call that asks. No leaves the sound off and plays nothing; Yes
  // turns it on and the sound is played.
  prompts.Answer(app::PromptAnswer::No);
  feedback.TrySound("f.wav", "hello");
  prompts.Answer(app::PromptAnswer::Yes);
  feedback.TrySound("", "again");
  EXPECT_EQ(prompts.Texts(), (std::vector<std::string>{kSoundMutedText, kSoundMutedText}));
  EXPECT_EQ(prompts.Boxes()[0].buttons, app::PromptButtons::YesNo);
  EXPECT_TRUE(soundOn);
  EXPECT_EQ(played, (std::vector<std::string>{"f.wav|hello|v", "|again|v"}));
}

}  // namespace
}  // namespace orvo::behaviors
