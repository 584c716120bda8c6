// Speech and sound-level triggers: the run engine's matching, and listening through ALSA's file
// plugin reading a recording, compared with pocketsphinx's own command-line decoder.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <sstream>

#include "behaviors/sound/speech_recognition.h"
#include "behaviors/sound/tests/sound_test_support.h"
#include "behaviors/tests/run_engine_fixture.h"
#include "platform/command_output.h"
#include "platform/plain_loop_dispatcher.h"

namespace orvo::behaviors {
namespace {

using testing::Quoted;
using testing::RawSamples;
using testing::Shell;

// An ALSA capture device that reads the raw recording `path` and then silence.
std::string RecordingDevice(const std::string& path) {
  // The definition stands in place of a device name, so no ALSA configuration file has to define
  // it. The null slave needs no sound card.
  return "{ type file slave.pcm { type null } file \"/dev/null\" infile \"" + path + "\" format raw }";
}

void WriteRaw(const std::string& path, const std::vector<std::int16_t>& samples) {
  std::ofstream out(path, std::ios::binary);
  for (std::int16_t s : samples) {
    // Low byte first, through an unsigned value: -32768 is 0x8000 and is written as 00 80.
    const auto u = static_cast<std::uint16_t>(s);
    out.put(static_cast<char>(u & 0xFF)).put(static_cast<char>(u >> 8));
  }
}

// Each peak fills one block of kLevelBlockSamples, alternating with zeros, so a list of peaks
// reads as the list of block levels a test expects.
std::vector<std::int16_t> Blocks(std::initializer_list<std::int16_t> peaks) {
  std::vector<std::int16_t> samples;
  for (std::int16_t peak : peaks) {
    for (std::size_t i = 0; i < kLevelBlockSamples; ++i) samples.push_back(i % 2 == 0 ? peak : 0);
  }
  return samples;
}

// --- The run engine's matching ------------------------------------------------------------------

class SoundTriggerTest : public testing::RunEngineTest {
 protected:
  // A record fired by a phrase and/or a level (-1: none) that moves.
  static CBehavior Hearing(const std::string& phrase, int level) {
    // An empty phrase leaves only the level to match, and level -1 only the phrase. The move is
    // needed too, because a record without an action is not armed.
    CBehavior record;
    record.ConditionSound = 1;
    record.SoundRecognize = phrase;
    record.SoundLevel = level;
    AddMove(record);
    return record;
  }
};

class SpeechTriggers : public SoundTriggerTest {};

TEST_F(SpeechTriggers, PhrasesAndLevelsFireTheHighestArmedMatchingSlot) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, CBehavior>> records;
    std::string heard;  // empty: a level instead
    int level;
    std::vector<int> fired;
  };
  // A level is a threshold that must be passed: 41 passes SoundLevel 1 but not 2, so slot 3 fires
  // although slot 7 is higher; 42 passes both and the higher slot wins.
  const Case cases[] = {
      {"a capitalised word inside a sentence", {{4, Hearing("Ball", -1)}}, "i see a ball over there", 0, {4}},
      {"a two-word phrase needs both words", {{4, Hearing("red ball", -1)}}, "i see red", 0, {}},
      {"the highest matching slot wins", {{2, Hearing("ball", -1)}, {6, Hearing("a ball", -1)}}, "a ball", 0, {6}},
      {"a slot without an action is not armed", {{2, Hearing("ball", -1)}, {6, WithoutAction(Hearing("ball", -1))}},
       "ball", 0, {2}},
      {"41 is above level 1", {{3, Hearing("", 1)}, {7, Hearing("", 2)}}, "", 41, {3}},
      {"42 is above level 2", {{3, Hearing("", 1)}, {7, Hearing("", 2)}}, "", 42, {7}},
      {"phrase and level: the phrase", {{5, Hearing("stop", 4)}}, "please stop", 0, {5}},
      {"phrase and level: the level", {{5, Hearing("stop", 4)}}, "", 100, {5}},
      {"level -1 never fires", {{5, Hearing("stop", -1)}}, "", 100, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Slots keep their records between cases, so each case empties them all before putting in its
    // own, and only then starts the run.
    for (int slot = 0; slot < kBehaviorCount; ++slot) Put(slot, CBehavior());
    for (const auto& [slot, record] : c.records) Put(slot, record);
    motion.started.clear();
    engine.OnRun();
    ASSERT_EQ(engine.RunState(), kRunRunning);
    if (c.heard.empty()) {
      engine.OnSoundLevel(c.level);
    } else {
      engine.OnSpeechRecognized(c.heard);
    }
    EXPECT_EQ(motion.started, c.fired);
    // Ends the current behaviour with the run; while one is current, nothing in the next case
    // could fire.
    engine.OnStop();
  }
}

TEST_F(SpeechTriggers, LogsWhatWasHeardAndWhatMatched) {
  CBehavior record = Hearing("Red Ball", 1);
  record.Name = "Fetch";
  Put(4, record);
  engine.OnRun();
  const std::size_t first = log.Lines().size();
  engine.OnSpeechRecognized("I see a RED BALL");
  EXPECT_EQ(LoggedSince(first), (std::vector<std::string>{"Recognized speech 'I see a RED BALL'",
                                                           "Speech matches 'red ball' in Fetch", "Triggering Fetch; "
                                                           "it will not be allowed to be re-triggered"}));
  // The first trigger used the record up for this run, so a new run is needed before a level can
  // fire it. 28 then passes its SoundLevel 1, which the log shows as 2.
  engine.OnStop();
  engine.OnRun();
  const std::size_t second = log.Lines().size();
  engine.OnSoundLevel(28);
  EXPECT_EQ(LoggedSince(second).front(), "Sound level 2, matches Fetch");
}

TEST_F(SpeechTriggers, NothingFiresWhileNotRunningOrWhileABehaviourIsCurrent) {
  // Both the phrase and SoundLevel 0 match what follows, so it is the run state that keeps the
  // record from firing.
  Put(4, Hearing("ball", 0));
  engine.OnSpeechRecognized("ball");
  engine.OnSoundLevel(100);
  EXPECT_TRUE(motion.started.empty());
  set.SelectBehavior(4);
  engine.OnTryIt();
  ASSERT_EQ(engine.RunState(), kRunTrying);
  motion.started.clear();
  engine.OnSpeechRecognized("ball");
  EXPECT_TRUE(motion.started.empty());
  engine.OnStop();
  // Slots 4 and 5 both match "ball" and 5 wins as the higher. Slot 4 still listens for levels, so
  // the 100 below would fire it if slot 5 were not current.
  Put(5, Hearing("ball", -1));
  engine.OnRun();
  engine.OnSpeechRecognized("ball");
  ASSERT_EQ(motion.started, std::vector<int>{5});
  engine.OnSpeechRecognized("ball");  // slot 5 is still current
  engine.OnSoundLevel(100);
  EXPECT_EQ(motion.started, std::vector<int>{5});
}

// --- Listening ---------------------------------------------------------------------------------

class Listening : public SoundTriggerTest {
 protected:
  // Only the input is set; a test adds the callbacks it needs. The device is made when the factory
  // is called, so the recording must be written before listening starts.
  SpeechListenerEnvironment Listener(const std::string& recording) {
    SpeechListenerEnvironment env;
    env.input = [device = RecordingDevice(recording)] { return platform::MakeAlsaInput(device); };
    return env;
  }

  // Handles the listener's posts until `done` holds (at most a minute).
  template <class Done>
  void PumpUntil(Done done) {
    // The limit runs on real time. The wait is cut into short turns because a condition may change
    // without a post, as in the level test, whose callback only fills a vector.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done() && std::chrono::steady_clock::now() < limit) dispatcher.WaitAndPump(std::chrono::milliseconds(20));
    ASSERT_TRUE(done());
  }

  platform::testing::TempDir scratch;
  platform::PlainLoopDispatcher dispatcher;
};

TEST_F(Listening, HypothesesEqualThoseOfPocketsphinxOnTheSameRecording) {
  // Two sentences spoken by espeak-ng at 16 kHz, with silence around them.
  const std::string d = scratch.Path() + "/";
  // At 16 kHz these 8000 zeros are half a second, and the 24000 after each sentence are 1.5
  // seconds, a pause at which the decoder can end an utterance.
  std::vector<std::int16_t> recording(8000, 0);
  for (const char* sentence : {"Go forward and turn left.", "Where is the red ball?"}) {
    ASSERT_TRUE(Shell("espeak-ng -w " + Quoted(d + "s.wav") + " " + Quoted(sentence) +
                      " && ffmpeg -nostdin -v error -y -i " + Quoted(d + "s.wav") +
                      " -ar 16000 -ac 1 -f s16le -acodec pcm_s16le " + Quoted(d + "s.raw")));
    const std::vector<std::int16_t> spoken = RawSamples(d + "s.raw");
    recording.insert(recording.end(), spoken.begin(), spoken.end());
    recording.insert(recording.end(), 24000, 0);
  }
  WriteRaw(d + "recording.raw", recording);

  // The comparison holds only if both decoders use the same model files; the command is given
  // those of a default SpeechModel.
  const SpeechModel model;
  std::string output;
  ASSERT_TRUE(platform::ReadCommandOutput({"pocketsphinx_continuous", "-infile", d + "recording.raw", "-hmm",
                                           model.acousticModel, "-lm", model.languageModel, "-dict", model.dictionary,
                                           "-logfn", "/dev/null"},
                                          output));
  std::vector<std::string> expected;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty()) expected.push_back(line);
  }
  // With nothing expected, the wait below would end at once and two empty lists would compare
  // equal.
  ASSERT_FALSE(expected.empty());

  std::vector<std::string> heard;
  SpeechListenerEnvironment env = Listener(d + "recording.raw");
  // The text is posted and not stored here, so heard changes only while PumpUntil handles messages
  // and needs no lock, unlike the levels in the next test.
  env.hypothesis = [&](const std::string& text) {
    platform::GuiMessage message(platform::MessageKind::WM_SPEECH_EVENT, text);
    dispatcher.Post(std::move(message));
  };
  dispatcher.SetHandler(platform::MessageKind::WM_SPEECH_EVENT, [&](platform::GuiMessage& message) -> std::intptr_t {
    heard.push_back(message.text);
    return 0;
  });
  CSpeechListener listener(std::move(env));
  std::string error;
  ASSERT_TRUE(listener.Start(false, &error)) << error;
  PumpUntil([&] { return heard.size() >= expected.size(); });
  listener.Stop();
  EXPECT_EQ(heard, expected);
}

TEST_F(Listening, LevelsArePeaksOfTenthsOfASecondAndFireSoundLevels) {
  const std::string recording = scratch.File("levels.raw");
  // The second peak is 13434, just under 41 % of full scale, so a level cut down to a whole number
  // would be 40; the 41 expected below needs rounding. The last peak is negative and must still
  // give 100, as its size counts and not its sign.
  WriteRaw(recording, Blocks({0, static_cast<std::int16_t>(std::lround(0.41 * 32767)), 32767, -32768}));
  {
    std::vector<int> levels;
    SpeechListenerEnvironment env = Listener(recording);
    std::mutex lock;
    env.level = [&](int level) {
      std::lock_guard guard(lock);
      levels.push_back(level);
    };
    CSpeechListener listener(std::move(env));
    ASSERT_TRUE(listener.Start(true, nullptr));
    PumpUntil([&] {
      std::lock_guard guard(lock);
      return levels.size() >= 5;
    });
    listener.Stop();
    // The fifth level is the silence after the recording. Silence goes on until Stop, so more
    // levels may have arrived and only the first five are compared.
    EXPECT_EQ(std::vector<int>(levels.begin(), levels.begin() + 5), (std::vector<int>{0, 41, 100, 100, 0}));
  }

  // 41 through the whole path: above SoundLevel 1, not above 2.
  WriteRaw(recording, Blocks({0, static_cast<std::int16_t>(std::lround(0.41 * 32767))}));
  Put(3, Hearing("", 1));
  Put(7, Hearing("", 2));
  CSpeechRecognition recognition(SpeechRecognitionEnvironment{
      dispatcher, Listener(recording), [this] { return engine.RunState() == kRunRunning; },
      [this](const std::string& text) { engine.OnSpeechRecognized(text); },
      [this](int level) { engine.OnSoundLevel(level); }, &remote, nullptr, nullptr, nullptr});
  // The run starts before the listening because the engine ignores levels outside a run.
  engine.OnRun();
  ASSERT_TRUE(recognition.StartSpeechRecognition(false, true));
  PumpUntil([&] { return !motion.started.empty(); });
  recognition.StopSpeechRecognition();
  EXPECT_EQ(motion.started, std::vector<int>{3});
  // Slot 3 has no name and is logged counting from one, as Behavior 4; its SoundLevel 1 likewise
  // shows as 2.
  EXPECT_TRUE(Logged("Sound level 2, matches Behavior 4"));
}

TEST_F(Listening, WithoutACaptureDeviceTheReasonIsLoggedAndTheRunGoesOn) {
  Put(3, Hearing("ball", -1));
  Put(5, SeeColor());
  SpeechListenerEnvironment env;
  env.input = [] { return platform::MakeAlsaInput("hw:CARD=NoSuchCard"); };
  CSpeechRecognition recognition(SpeechRecognitionEnvironment{
      dispatcher, env, [this] { return engine.RunState() == kRunRunning; }, nullptr, nullptr, &remote, nullptr,
      nullptr, nullptr});
  engine.OnRun();
  EXPECT_FALSE(recognition.StartSpeechRecognition(true, false));
  EXPECT_FALSE(recognition.Listening());
  ASSERT_FALSE(log.Lines().empty());
  // Searching back from position 0 tests only the start of the line; the reason after it depends
  // on the device error.
  EXPECT_EQ(log.Lines().back().rfind("Speech recognition could not start: the capture device ", 0), 0u)
      << log.Lines().back();
  // A colour event still fires slot 5, which shows that the failed start did not end the run.
  Frame({ColorEvent(5)});
  EXPECT_EQ(motion.started, std::vector<int>{5});
}

TEST_F(Listening, OutsideARunTextGoesToATextInterfaceClientThatAskedForIt) {
  const std::string recording = scratch.File("levels.raw");
  WriteRaw(recording, Blocks({0, 16384}));
  bool sensesLevel = true;
  CSpeechRecognition recognition(SpeechRecognitionEnvironment{
      dispatcher, Listener(recording), [this] { return engine.RunState() == kRunRunning; }, nullptr, nullptr,
      &remote, nullptr, [] { return false; }, [&] { return sensesLevel; }});
  // OnRun is not called in this test, so the run-state callback gives false and the levels can
  // only go to the client. That is why both engine callbacks above may be null.
  remote.apiClient = true;
  ASSERT_TRUE(recognition.StartSpeechRecognition(false, true));
  PumpUntil([&] { return remote.apiEvents.size() >= 2; });
  recognition.StopSpeechRecognition();
  // Each new level once: silence, half scale, then silence again.
  EXPECT_EQ(std::vector<std::string>(remote.apiEvents.begin(), remote.apiEvents.begin() + 2),
            (std::vector<std::string>{"sound level 0", "sound level 50"}));
}

}  // namespace
}  // namespace orvo::behaviors
