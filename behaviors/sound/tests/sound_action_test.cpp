// The sound and speech action against real files and ALSA's file plugin: what reaches the
// output equals what ffmpeg and espeak-ng produce themselves; the texts and results of every
// way a request ends; the optional sound library through a stub.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "behaviors/behavior.h"
#include "behaviors/sound/sound_action.h"
#include "behaviors/sound/tests/sound_test_support.h"
#include "behaviors/tests/behavior_test_support.h"

namespace orvo::behaviors {
namespace {

using testing::FfmpegDecoding;
using testing::FileOutputDevice;
using testing::Quoted;
using testing::RawSamples;
using testing::Shell;
using testing::WavSamples;

constexpr const char* kPhrase = "Hello, I see a red ball.";

// The sound files, made once: speech as a mono wave at 22050 Hz, a stereo tone at 44100 Hz,
// and MP3 and WMA encodings of them.
class SoundFiles : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_dir = new platform::testing::TempDir;
    const std::string d = s_dir->Path() + "/";
    std::filesystem::create_directory(d + "sounds");
    ASSERT_TRUE(Shell("espeak-ng -w " + Quoted(d + "sounds/speech.wav") + " " + Quoted(kPhrase)));
    ASSERT_TRUE(Shell("ffmpeg -nostdin -v error -f lavfi -i sine=frequency=440:duration=1.3 -ac 2 -ar 44100 " +
                      Quoted(d + "tone.wav")));
    ASSERT_TRUE(Shell("ffmpeg -nostdin -v error -i " + Quoted(d + "sounds/speech.wav") + " -codec:a libmp3lame " +
                      Quoted(d + "speech.mp3")));
    ASSERT_TRUE(Shell("ffmpeg -nostdin -v error -i " + Quoted(d + "tone.wav") + " -codec:a libmp3lame " +
                      Quoted(d + "tone.mp3")));
    ASSERT_TRUE(Shell("ffmpeg -nostdin -v error -i " + Quoted(d + "tone.wav") + " -codec:a wmav2 " +
                      Quoted(d + "tone.wma")));
    // This copy holds valid wave data under a capital extension, so it has to play. The .ogg copy
    // below holds the same data, so its refusal can only come from the name.
    std::filesystem::copy_file(d + "sounds/speech.wav", d + "LOUD.WAV");
    std::filesystem::copy_file(d + "sounds/speech.wav", d + "speech.ogg");
    std::ofstream(d + "phrase.txt") << kPhrase;
  }
  static void TearDownTestSuite() {
    delete s_dir;
    s_dir = nullptr;
  }

  static std::string Folder() { return s_dir->Path(); }
  static std::string File(const std::string& name) { return s_dir->File(name); }

  // An action writing into `out` through the file plugin, with text-interface events recorded.
  // `device`: another ALSA device instead.
  std::unique_ptr<CSoundAction> MakeAction(const std::string& out, const std::string& device = {}) {
    SoundActionEnvironment env;
    env.programFolder = Folder();
    // Keeps the optional sound library out of it, so that wave files reach the output given below
    // as well.
    env.directSound = [] { return false; };
    const std::string name = device.empty() ? FileOutputDevice(out) : device;
    // The name is captured by value because the factory is used after MakeAction has returned.
    env.output = [name] { return platform::MakeAlsaOutput(name); };
    env.apiEvent = [this](const std::string& line) {
      std::lock_guard lock(m_eventLock);
      m_events.push_back(line);
    };
    return std::make_unique<CSoundAction>(std::move(env));
  }

  static void WaitDone(CSoundAction& action) {
    // The limit keeps a hanging request from blocking the run. The assertion below leaves only
    // this helper, so after a timeout the calling test still goes on.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!action.IsDone() && std::chrono::steady_clock::now() < limit) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(action.IsDone());
  }

  std::vector<std::string> Events() {
    std::lock_guard lock(m_eventLock);
    return m_events;
  }

  // One folder serves the whole suite, while m_scratch gives each test its own place for output
  // and references.
  static inline platform::testing::TempDir* s_dir = nullptr;
  platform::testing::TempDir m_scratch;
  testing::LogCapture m_log;
  std::mutex m_eventLock;
  std::vector<std::string> m_events;
};

// Each file is played through the action and decoded by ffmpeg, and both sample streams must be
// identical. The list covers mono and stereo, two sample rates and three formats.
TEST_F(SoundFiles, FilesReachTheOutputAsFfmpegDecodesThem) {
  for (const char* name : {"sounds/speech.wav", "tone.wav", "speech.mp3", "tone.mp3", "tone.wma"}) {
    SCOPED_TRACE(name);
    const std::string out = m_scratch.File("out.raw");
    auto action = MakeAction(out);
    action->Play(name, "", "");
    WaitDone(*action);
    EXPECT_EQ(action->GetResult(), 1) << action->Error();
    const std::vector<std::int16_t> expected = FfmpegDecoding(File(name), m_scratch.File("ref.raw"));
    // Keeps two empty or cut-off results from passing as equal. The tone lasts 1.3 s at 44100 Hz,
    // which is 57330 frames, so the bound is far below a full decoding.
    ASSERT_GT(expected.size(), 10000u);
    EXPECT_EQ(RawSamples(out), expected);
  }
}

// espeak-ng's pitch flutter carries on from one utterance to the next within a process, so
// each utterance is compared in a fresh process (the program's first, as in espeak-ng -w).
TEST_F(SoundFiles, SpokenPhrasesEqualTheSpeechProgramsOwnWave) {
  // In this style the child starts the program afresh and repeats this test up to the death test,
  // so it makes its own files and its espeak-ng has not spoken before.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* voice;        // as the Sound pages name it
    const char* programName;  // the voice file espeak-ng shows for it ("": its default)
    bool asFile;              // a behaviour's ".txt" file, spoken with the default voice
  };
  // The lower-case voice name also checks that letter case is ignored. The last row speaks
  // phrase.txt and must match the default voice.
  for (const Case& c : {Case{"", "", false}, Case{"english (great britain)", "gmw/en", false},
                        Case{"English (America)", "gmw/en-US", false}, Case{"", "", true}}) {
    SCOPED_TRACE(c.voice);
    const std::string out = m_scratch.File("spoken.raw");
    const std::string reference = m_scratch.File("reference.wav");
    ASSERT_TRUE(Shell("espeak-ng -w " + Quoted(reference) +
                      (*c.programName != '\0' ? " -v " + Quoted(c.programName) : std::string()) + " " +
                      Quoted(kPhrase)));
    // The verdict travels through stderr: the child exits with 0 on a mismatch too, and it is then
    // the pattern that fails. Leaving by _Exit skips destructors and static cleanup in the child.
    EXPECT_EXIT(
        {
          auto action = MakeAction(out);
          if (c.asFile) {
            // The phrase differs from the file's text, so equal samples show that the file takes
            // precedence over the phrase.
            CBehavior record;
            record.PlayFileName = "phrase.txt";
            record.PlaySpeakPhrase = "not this";
            action->PlayBehaviorSound(record);
          } else {
            action->Play("", kPhrase, c.voice);
          }
          WaitDone(*action);
          const bool same = action->GetResult() == 1 && RawSamples(out) == WavSamples(reference);
          std::fprintf(stderr, "%s\n", same ? "same" : "different");
          std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "^same");
  }
}

// A text file longer than what is spoken: its beginning up to the last whole word within the
// limit is spoken (the samples equal espeak-ng's own of just those words) and the cut is logged.
TEST_F(SoundFiles, ALongTextFileIsSpokenOnlyUpToTheLimitAndTheCutIsLogged) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  std::string text = kPhrase;
  // With a limit of 65536, the figure in the expected log line, this adds 65536 - 24 - 2 = 65510
  // blanks. The next word then starts at offset 65534 with only two letters inside the limit, so
  // all of it has to be dropped.
  text += std::string(kSpokenFileLimit - text.size() - 2, ' ');
  text += "Goodbye, this is never spoken.";  // its first word straddles the limit
  std::ofstream(File("long.txt")) << text;
  const std::string out = m_scratch.File("spoken.raw");
  const std::string reference = m_scratch.File("reference.wav");
  ASSERT_TRUE(Shell("espeak-ng -w " + Quoted(reference) + " " + Quoted(kPhrase)));
  // Both findings are printed on one line, and the pattern accepts only matching samples together
  // with a logged cut.
  EXPECT_EXIT(
      {
        auto action = MakeAction(out);
        CBehavior record;
        record.PlayFileName = "long.txt";
        action->PlayBehaviorSound(record);
        WaitDone(*action);
        m_log.Deliver();
        const std::vector<std::string> lines = m_log.Lines();
        const bool logged = std::find(lines.begin(), lines.end(),
                                      "Text file long.txt is longer than 65536 bytes; only its beginning is spoken") !=
                            lines.end();
        const bool same = action->GetResult() == 1 && RawSamples(out) == WavSamples(reference);
        std::fprintf(stderr, "%s %s\n", same ? "same" : "different", logged ? "logged" : "unlogged");
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "^same logged");
}

// Runs one request per row and compares its result, log lines and events. The behaviour rows
// expect their outcome in the log and as an event; the Play rows expect neither, and a missing
// file there gives way to the phrase if there is one.
TEST_F(SoundFiles, EveryWayARequestEndsGivesItsTextsAndResult) {
  struct Case {
    const char* what;
    bool behavior;  // a behaviour's request (else Play)
    std::string file;
    std::string phrase;
    std::string voice;
    std::string device;  // empty: the file plugin
    int result;
    std::vector<std::string> log;    // the lines after the request's own
    std::vector<std::string> events;  // text-interface events
  };
  // The message asks for less than 260 characters, so this is the shortest name that breaks the
  // rule.
  const std::string longName(260, 'a');
  // Speech names the device and the reason. The wave and media rows for the same device expect
  // only the number 0x13, which is 19, ENODEV on Linux.
  const std::string noOutput =
      "Cannot open the sound output 'hw:CARD=NoSuchCard' (snd_pcm_open: No such device), so nothing is spoken. "
      "Without a sound card, start the program with ORVO_SOUND_OUTPUT=null (or another ALSA device)";
  // The unknown voice ends in 0x2 because CSpeechVoices::Speak returns EE_NOT_FOUND, which is 2,
  // when no display name matches.
  const Case cases[] = {
      {"missing file, behaviour", true, "sounds/gone.wav", "", "", "", 0,
       {"Sound file sounds/gone.wav not found", "Unsuccessfully finished playing sound"},
       {"play error Sound file sounds/gone.wav not found"}},
      {"missing file, Play with a phrase", false, "sounds/gone.wav", "Hello", "", "", 1, {}, {}},
      {"missing file, Play without a phrase", false, "sounds/gone.wav", "", "", "", 0, {}, {}},
      {"upper-case extension", true, "LOUD.WAV", "", "", "", 1, {"Successfully finished playing sound"}, {"play done"}},
      {"unknown extension", true, "speech.ogg", "", "", "", 0,
       {"Sound file speech.ogg has an unrecognized extension", "Unsuccessfully finished playing sound"},
       {"play error Sound file speech.ogg has an unrecognized extension"}},
      {"260 characters", true, longName, "", "", "", 0,
       {"Sound file name is too long, must be less than 260 characters", "Unsuccessfully finished playing sound"},
       {"play error Sound file name is too long, must be less than 260 characters"}},
      {"nothing to play", false, "", "", "", "", 0, {}, {}},
      {"unknown voice", true, "", "Hello", "Nobody's Voice", "", 0,
       {"Error 0x2 initializing text-to-speech voice or output", "Unsuccessfully finished playing sound"},
       {"play error Error 0x2 initializing text-to-speech voice or output"}},
      {"no output device, speech", true, "", "Hello", "", "hw:CARD=NoSuchCard", 0,
       {noOutput, "Unsuccessfully finished playing sound"},
       {"play error " + noOutput}},
      {"no output device, wave", true, "sounds/speech.wav", "", "", "hw:CARD=NoSuchCard", 0,
       {"Error 0x13 playing sound file sounds/speech.wav", "Unsuccessfully finished playing sound"},
       {"play error Error 0x13 playing sound file sounds/speech.wav"}},
      {"no output device, media", true, "speech.mp3", "", "", "hw:CARD=NoSuchCard", 0,
       {"Error 0x13 playing media file", "Unsuccessfully finished playing sound"},
       {"play error Error 0x13 playing media file"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m_events.clear();
    std::unique_ptr<CSoundAction> action = MakeAction(m_scratch.File("out.raw"), c.device);
    if (c.behavior) {
      CBehavior record;
      record.PlayFileName = c.file;
      record.PlaySpeakPhrase = c.phrase;
      record.SoundTTSVoice = c.voice;
      // True says only that the request was started; rows that end in an error pass this check
      // too.
      ASSERT_TRUE(action->PlayBehaviorSound(record));
    } else {
      action->Play(c.file, c.phrase, c.voice);
    }
    WaitDone(*action);
    m_log.Deliver();
    std::vector<std::string> lines = m_log.Lines();
    if (c.behavior && !lines.empty()) lines.erase(lines.begin());  // "Playing sound file ..." / "Speaking ..."
    EXPECT_EQ(action->GetResult(), c.result);
    EXPECT_EQ(lines, c.log);
    EXPECT_EQ(Events(), c.events);
    m_log.Clear();
  }
}

// Speech that cannot open the sound output says so once, naming the device rather than the
// voice, until speech has reached an output again.
TEST_F(SoundFiles, AnOutputThatCannotOpenIsLoggedOnceNamingTheDevice) {
  // The output factory captures this string by reference, so assigning to it in speak redirects
  // the next opening. Declared before the action, it also outlives it.
  std::string device = "hw:CARD=NoSuchCard";
  SoundActionEnvironment env{Folder(), [] { return false; }, [&device] { return platform::MakeAlsaOutput(device); },
                             nullptr, nullptr};
  CSoundAction action(std::move(env));
  const std::string failure =
      "Cannot open the sound output 'hw:CARD=NoSuchCard' (snd_pcm_open: No such device), so nothing is spoken. "
      "Without a sound card, start the program with ORVO_SOUND_OUTPUT=null (or another ALSA device)";
  const auto speak = [&](const std::string& to) {
    device = to;
    action.Play("", "Hello", "");
    WaitDone(action);
    m_log.Deliver();
    std::vector<std::string> lines = m_log.Lines();
    // Emptied after each request, so that every call returns only the lines of its own request.
    m_log.Clear();
    return lines;
  };
  // The first failure is logged and the next two stay silent. The success logs nothing but makes
  // the message due again, so the failure after it is logged.
  EXPECT_EQ(speak("hw:CARD=NoSuchCard"), std::vector<std::string>{failure});
  EXPECT_TRUE(speak("hw:CARD=NoSuchCard").empty());
  EXPECT_TRUE(speak("hw:CARD=NoSuchCard").empty());
  EXPECT_TRUE(speak(FileOutputDevice(m_scratch.File("out.raw"))).empty());  // spoken
  EXPECT_EQ(action.GetResult(), 1);
  EXPECT_EQ(speak("hw:CARD=NoSuchCard"), std::vector<std::string>{failure});
}

// An empty record is refused outright: false comes back and nothing counts as started, unlike a
// request that starts and then fails.
TEST_F(SoundFiles, ARecordWithNeitherFileNorPhraseStartsNothing) {
  auto action = MakeAction(m_scratch.File("out.raw"));
  EXPECT_FALSE(action->PlayBehaviorSound(CBehavior()));
  EXPECT_FALSE(action->WasStarted());
  m_log.Deliver();
  EXPECT_TRUE(m_log.Lines().empty());
}

// --- The optional sound library --------------------------------------------------------------

struct StubLibrary {
  // Opens the same file as the action. The dynamic loader keeps one instance per loaded file, so
  // settings made and calls read here are those of the action's library, and this handle keeps
  // them readable after the action has let go of its own.
  explicit StubLibrary(const std::string& path) : handle(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {}
  ~StubLibrary() {
    if (handle != nullptr) dlclose(handle);
  }
  // busyPolls is how many times the stub reports that it is still playing, and an initResult of 0
  // makes its initialisation fail. Setting also empties the recorded calls, as the expectations
  // below rely on.
  void Set(int busyPolls, int initResult) const {
    reinterpret_cast<void (*)(int, int)>(dlsym(handle, "ToneLibStub_Set"))(busyPolls, initResult);
  }
  std::string Calls() const { return reinterpret_cast<const char* (*)()>(dlsym(handle, "ToneLibStub_Calls"))(); }
  void* handle;
};

TEST_F(SoundFiles, WaveFilesPlayThroughTheSoundLibraryWhenItIsOpen) {
  platform::testing::TempDir folder;
  const std::string library = folder.File(kToneLibFileName);
  std::filesystem::copy_file(TONELIB_STUB, library);
  std::filesystem::copy_file(File("sounds/speech.wav"), folder.File("hi.wav"));
  StubLibrary stub(library);
  ASSERT_NE(stub.handle, nullptr);

  bool directSound = false;
  int polls = 0;
  int stopAtPoll = 0;  // 0: never
  // The last entry is called between two Busy polls and asks for a stop by returning true. Here it
  // only counts, so the test passes no real time waiting.
  SoundActionEnvironment env{folder.Path(), [&] { return directSound; }, nullptr, nullptr,
                             [&](platform::Event&) { return ++polls == stopAtPoll; }};
  CSoundAction action(std::move(env));
  stub.Set(3, 1);
  action.Open();  // SoundDirectSound off: not loaded
  EXPECT_FALSE(action.ToneLibOpen());
  directSound = true;
  action.Open();
  ASSERT_TRUE(action.ToneLibOpen());
  action.Play("hi.wav", "", "");
  WaitDone(action);
  EXPECT_EQ(action.GetResult(), 1);
  // Three busy answers and a fourth that is not make four Busy calls. The callback runs between
  // them, hence the three polls expected below.
  EXPECT_EQ(stub.Calls(), "Init(null);Play(" + folder.File("hi.wav") + ",1);Busy;Busy;Busy;Busy;");
  EXPECT_EQ(polls, 3);

  // A stop between polls stops the library's playback.
  stub.Set(10, 1);
  // Counting has to start again: the counter stands at 3 and would never equal 2.
  polls = 0;
  stopAtPoll = 2;
  action.Play("hi.wav", "", "");
  WaitDone(action);
  EXPECT_EQ(action.GetResult(), 0);
  // The order is Busy, poll 1, Busy, poll 2, and the second poll asks for the stop although eight
  // busy answers are left. Init is absent because the library stayed open after the first
  // playback.
  EXPECT_EQ(stub.Calls(), "Play(" + folder.File("hi.wav") + ",1);Busy;Busy;Stop;");

  action.Close();
  EXPECT_FALSE(action.ToneLibOpen());
  // The list still holds the calls of the stopped playback, so only its last five characters are
  // compared.
  EXPECT_EQ(stub.Calls().substr(stub.Calls().size() - 5), "Term;");

  // A failing initialisation leaves it closed.
  stub.Set(0, 0);
  action.Open();
  EXPECT_FALSE(action.ToneLibOpen());
  // Init is tried and refused, and no Term follows for a library that never opened.
  EXPECT_EQ(stub.Calls(), "Init(null);");
}

TEST_F(SoundFiles, ASoundLibraryWithoutAllFiveFunctionsStaysClosed) {
  platform::testing::TempDir folder;
  std::filesystem::copy_file(TONELIB_INCOMPLETE, folder.File(kToneLibFileName));
  // The test holds the library as well, so the recorded calls can still be read after the action
  // has rejected it.
  StubLibrary stub(folder.File(kToneLibFileName));
  // Initialisation is set to succeed, so a closed library can only be due to the incomplete set of
  // functions.
  stub.Set(0, 1);
  CSoundAction action(SoundActionEnvironment{folder.Path(), [] { return true; }, nullptr, nullptr, nullptr});
  action.Open();
  EXPECT_FALSE(action.ToneLibOpen());
  EXPECT_EQ(stub.Calls(), "");  // never initialised
}

}  // namespace
}  // namespace orvo::behaviors
