// The run engine with a scripted motion action, detection events as input and a virtual wall
// clock: which slot fires, re-triggering, disarming, sequencing after success and failure,
// Try It, completion, the text interface's suspension and the target lists.

#include <gtest/gtest.h>

#include <climits>

#include "app/main_window/control_ids.h"
#include "behaviors/behavior_file.h"
#include "behaviors/tests/run_engine_fixture.h"

namespace orvo::behaviors::testing {
namespace {

using app::DetectionEvent;

// "cup" is library entry 0 (tag 1), "ball" entry 1 (tag 0).
constexpr int kCupTag = 1;

TEST_F(RunEngineTest, TheHighestMatchingArmedSlotOfAFrameWins) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, CBehavior>> records;
    std::vector<DetectionEvent> events;
    int expected;  // the slot whose motion starts
  };
  const Case cases[] = {
      {"colours in slots 3 and 7", {{3, SeeColor()}, {7, SeeColor()}}, {ColorEvent(3), ColorEvent(7)}, 7},
      {"listed high first", {{3, SeeColor()}, {7, SeeColor()}}, {ColorEvent(7), ColorEvent(3)}, 7},
      {"object 5, colour 9", {{5, SeeObject("cup")}, {9, SeeColor()}}, {ObjectEvent(kCupTag, 10, 20), ColorEvent(9)}, 9},
      {"colour 9, then object 5", {{5, SeeObject("cup")}, {9, SeeColor()}}, {ColorEvent(9), ObjectEvent(kCupTag, 10, 20)}, 9},
      // An unarmed slot (no action) matches nothing, so it cannot mask a lower armed one.
      {"unarmed object slot above", {{5, SeeObject("cup")}, {7, WithoutAction(SeeObject("cup"))}},
       {ObjectEvent(kCupTag, 10, 20)}, 5},
      {"unarmed colour slot above", {{3, SeeColor()}, {7, WithoutAction(SeeColor())}}, {ColorEvent(3), ColorEvent(7)}, 3},
      {"object below its threshold", {{4, SeeObject("cup")}, {2, SeeColor()}}, {ObjectEvent(kCupTag, 0, 20), ColorEvent(2)}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int slot = 0; slot < kBehaviorCount; ++slot) Put(slot, CBehavior());
    for (const auto& [slot, record] : c.records) Put(slot, record);
    motion.started.clear();
    engine.OnRun();
    ASSERT_EQ(engine.RunState(), kRunRunning);
    Frame(c.events);
    EXPECT_EQ(motion.started, std::vector<int>{c.expected});
    EXPECT_EQ(engine.CurrentBehavior(), c.expected);
    EXPECT_EQ(motion.frameSizes.back(), std::make_pair(kTestFrameWidth, kTestFrameHeight));
    engine.OnStop();
    EXPECT_EQ(engine.RunState(), kRunStopped);
  }
}

TEST_F(RunEngineTest, ObjectMatchLogsAndFeedsTheMotionAction) {
  CBehavior record = SeeObject("cup");
  record.Name = "Fetch";
  record.RecognitionConfidenceThreshold = 50;
  Put(5, record);
  engine.OnRun();
  Frame({ObjectEvent(kCupTag, 9, 20, 150, 90)});  // 45 %: below the threshold
  EXPECT_TRUE(motion.started.empty());
  Frame({ObjectEvent(kCupTag, 10, 20, 150, 90)});  // 50 %
  EXPECT_TRUE(Logged("Saw object cup, matching Fetch"));
  EXPECT_EQ(motion.started, std::vector<int>{5});
  ASSERT_EQ(motion.objectFeeds.size(), 2u);
  EXPECT_EQ(motion.objectFeeds[1].name, "cup");
  EXPECT_EQ(motion.objectFeeds[1].x, 150);
  EXPECT_EQ(motion.objectFeeds[1].frameWidth, kTestFrameWidth);
}

TEST_F(RunEngineTest, AReRunnableSlotFiresAgainAfterItsHoldoff) {
  CBehavior record = SeeColor();
  record.Name = "Greet";
  record.AllowRerun = 1;
  record.Holdoff = 30;
  Put(2, record);
  Put(4, SeeColor(0x00FF00));  // keeps the run going
  engine.OnRun();

  Frame({ColorEvent(2)});  // 12:00:00
  EXPECT_TRUE(Logged("Triggering Greet; it may be re-triggered starting at 01/01/26 12:00:30"));
  EXPECT_EQ(motion.started.size(), 1u);
  motion.Finish(1);
  set.SequencingStep();
  EXPECT_TRUE(Logged("Greet is done"));
  EXPECT_TRUE(engine.IsArmed(2));

  clock.AdvanceMs(29'000);  // 12:00:29
  Frame({ColorEvent(2)});
  EXPECT_EQ(motion.started.size(), 1u);
  clock.AdvanceMs(1'000);  // 12:00:30
  Frame({ColorEvent(2)});
  EXPECT_EQ(motion.started.size(), 2u);
}

TEST_F(RunEngineTest, ASlotWithoutRerunFiresOnceAndIsDisarmedWhenDone) {
  CBehavior record = SeeColor();
  record.Name = "Once";
  Put(2, record);
  Put(4, SeeColor(0x00FF00));
  Put(6, WithoutAction(SeeColor()));
  engine.OnRun();
  EXPECT_EQ(vision.colors.size(), 2u);  // the armed colours
  Frame({ColorEvent(2)});
  EXPECT_TRUE(Logged("Triggering Once; it will not be allowed to be re-triggered"));
  // While it runs only the current behaviour's colour is looked for, and nothing else fires.
  EXPECT_TRUE(vision.colors.empty());
  Frame({ColorEvent(4)});
  EXPECT_EQ(motion.started, std::vector<int>{2});
  motion.Finish(1);
  Frame({});
  EXPECT_FALSE(engine.IsArmed(2));
  ASSERT_EQ(vision.colors.size(), 1u);
  EXPECT_EQ(vision.colors[0].slot, 4);
  Frame({ColorEvent(2)});
  EXPECT_EQ(motion.started, std::vector<int>{2});
  EXPECT_EQ(engine.RunState(), kRunRunning);  // slot 4 is still armed
  EXPECT_TRUE(prompts.Boxes().empty());
}

TEST_F(RunEngineTest, TheLastDisarmedSlotCompletesTheRun) {
  Put(2, SeeColor());
  engine.OnRun();
  Frame({ColorEvent(2)});
  motion.Finish(1);
  set.SequencingStep();
  EXPECT_EQ(engine.RunState(), kRunStopped);
  EXPECT_TRUE(Logged("Stop running behaviors"));
  ASSERT_EQ(prompts.Boxes().size(), 1u);
  EXPECT_EQ(prompts.Boxes()[0].text, kBehaviorsCompletedText);
  EXPECT_EQ(prompts.Boxes()[0].icon, app::PromptIcon::Information);
  EXPECT_FALSE(remote.sent.size());
}

TEST_F(RunEngineTest, TheCompletionMessageWaitsForTheApplicationToBecomeActive) {
  Put(2, SeeColor());
  engine.OnRun();
  Frame({ColorEvent(2)});
  set.OnActivateApp(false);
  motion.Finish(1);
  set.SequencingStep();
  EXPECT_EQ(engine.RunState(), kRunStopped);
  EXPECT_TRUE(prompts.Boxes().empty());
  EXPECT_TRUE(engine.CompletedMessagePending());
  set.OnActivateApp(true);
  EXPECT_EQ(prompts.Texts(), std::vector<std::string>{kBehaviorsCompletedText});
  set.OnActivateApp(false);
  set.OnActivateApp(true);
  EXPECT_EQ(prompts.Boxes().size(), 1u);  // shown once
}

TEST_F(RunEngineTest, WithAControllerTheCompletionGoesToThePeer) {
  remote.controller = true;
  Put(2, SeeColor());
  engine.OnRun();
  Frame({ColorEvent(2)});
  motion.Finish(1);
  set.SequencingStep();
  EXPECT_EQ(remote.sent, (std::vector<std::string>{"file, run", "completed"}));
  EXPECT_TRUE(prompts.Boxes().empty());
}

TEST_F(RunEngineTest, TheSequenceFollowsOnlyASuccessfulBehaviour) {
  struct Case {
    const char* name;
    int startStatus;  // of the first motion (8 accepted)
    int result;       // of the first motion when it ran
    bool follows;
  };
  const Case cases[] = {
      {"succeeded", 8, 1, true},
      {"failed", 8, 0, false},
      {"refused at its start", 0, 0, false},
      {"refused by the robot", 13, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int slot = 0; slot < kBehaviorCount; ++slot) Put(slot, CBehavior());
    Put(1, SeeColor());
    Put(3, After(1));
    Put(6, After(1));  // only the lowest slot sequenced after 1 is considered
    Put(9, SeeColor(0x00FF00));
    motion.started.clear();
    engine.OnRun();
    EXPECT_FALSE(engine.IsArmed(3));  // sequence-only slots are never armed
    motion.nextStatus = c.startStatus;
    Frame({ColorEvent(1)});
    motion.nextStatus = 8;
    EXPECT_EQ(engine.CurrentBehavior(), 1);  // current whatever the motion's start gave
    if (c.startStatus == 8) motion.Finish(c.result);
    const std::size_t mark = log.Lines().size();
    set.SequencingStep();
    EXPECT_TRUE(Logged("Behavior 2 is done"));
    if (c.follows) {
      EXPECT_EQ(LoggedSince(mark).at(1), "Next in sequence is Behavior 4");
      EXPECT_EQ(motion.started, (std::vector<int>{1, 3}));
      EXPECT_EQ(engine.CurrentBehavior(), 3);
    } else {
      EXPECT_EQ(motion.started, std::vector<int>{1});
      EXPECT_EQ(engine.CurrentBehavior(), -1);
    }
    engine.OnStop();
  }
}

TEST_F(RunEngineTest, TryIt) {
  CBehavior launcher;
  launcher.Name = "Launcher";
  launcher.ActionRun = 1;
  launcher.RunFileName = "notepad";
  CBehavior colorDrive;
  colorDrive.Name = "Chase";
  colorDrive.ActionMove = 1;
  colorDrive.MoveType = MOVE_DRIVE_TOWARD;
  colorDrive.MoveTowardColor = kRed;
  colorDrive.MoveStopDistance = 0.001;  // a stop area below one pixel: no command

  // An action that is not built starts nothing: back to stopped at once.
  Put(0, launcher);
  std::size_t mark = log.Lines().size();
  engine.OnTryIt();
  EXPECT_EQ(LoggedSince(mark), (std::vector<std::string>{"Trying Launcher", "Triggering Launcher",
                                                         "Launching 'notepad'", "Stop running behaviors"}));
  EXPECT_EQ(engine.RunState(), kRunStopped);
  EXPECT_TRUE(controls.IsEnabled(app::ids::kTryIt));

  // A motion that issued no command: current until the next step, which ends the try.
  Put(0, colorDrive);
  motion.nextStatus = 0;
  engine.OnTryIt();
  EXPECT_EQ(engine.RunState(), kRunTrying);
  EXPECT_FALSE(controls.IsEnabled(app::ids::kTryIt));
  EXPECT_EQ(vision.colors.size(), 1u);  // the colour of the running motion
  EXPECT_EQ(vision.colors[0].slot, -1);
  mark = log.Lines().size();
  set.SequencingStep();
  EXPECT_EQ(LoggedSince(mark), std::vector<std::string>{"Chase is done"});
  EXPECT_EQ(engine.RunState(), kRunStopped);
  EXPECT_TRUE(controls.IsEnabled(app::ids::kTryIt));

  // A motion that runs: the try ends when it is done, without the completion message.
  motion.nextStatus = 8;
  engine.OnTryIt();
  set.SequencingStep();
  EXPECT_EQ(engine.RunState(), kRunTrying);
  motion.Finish(1);
  set.SequencingStep();
  EXPECT_EQ(engine.RunState(), kRunStopped);
  EXPECT_TRUE(prompts.Boxes().empty());
  EXPECT_EQ(engine.LastTriggered(0), 0);  // a try records no trigger time
}

TEST_F(RunEngineTest, TryItOfAnObjectMoveRequiresRecognitionUntilDone) {
  CBehavior record;
  record.ActionMove = 1;
  record.MoveType = MOVE_ROTATE_TOWARD;
  record.MoveTowardObjectName = "cup";
  Put(0, record);
  engine.OnTryIt();
  motion.Finish(1);
  set.SequencingStep();
  EXPECT_EQ(recognitionRequired, (std::vector<bool>{true, false}));
}

TEST_F(RunEngineTest, RefusalsShowTheirMessagesAndStartNothing) {
  CBehavior record;
  record.Name = "Idle";
  record.ActionMove = 1;  // no move type: incomplete
  Put(0, record);
  engine.OnTryIt();
  engine.OnRun();
  EXPECT_EQ(prompts.Texts(), (std::vector<std::string>{"Idle does not specify any actions\nor the actions are all incomplete.",
                                                       kNothingArmedText}));
  EXPECT_EQ(engine.RunState(), kRunStopped);
  EXPECT_TRUE(motion.started.empty());
}

TEST_F(RunEngineTest, ALoggedInTextInterfaceSuspendsTheBehaviours) {
  Put(2, SeeColor());
  CBehavior seen = SeeObject("cup");
  seen.Name = "Cup";
  Put(5, seen);
  engine.OnRun();
  remote.apiClient = true;
  remote.apiObjects = true;
  Frame({ColorEvent(2), ObjectEvent(kCupTag, 10, 20, 120, 70)});
  EXPECT_TRUE(Logged("Saw object cup, matching Cup"));
  EXPECT_FALSE(Logged("Matched Behavior 3's color"));
  EXPECT_TRUE(motion.started.empty());
  EXPECT_EQ(remote.apiEvents, std::vector<std::string>{"object \"cup\" 10 20 120 70 0.0"});
  // The text interface's own record gives the colour target.
  CBehavior api;
  api.ActionMove = 1;
  api.MoveTowardColor = 0x123456;
  engine.UpdateColorTargets(&api);
  ASSERT_EQ(vision.colors.size(), 1u);
  EXPECT_EQ(vision.colors[0].colour, 0x123456u);
  EXPECT_EQ(vision.colors[0].slot, -1);
}

TEST_F(RunEngineTest, TargetListsFollowTheRunState) {
  CBehavior big = SeeColor(0x00FF00);
  big.RecognitionColorPercentage = INT_MAX;  // beyond any frame: clamped, not wrapped
  CBehavior negative = SeeColor(0xFF0000);
  negative.RecognitionColorPercentage = -5;
  CBehavior moving = Seeing(SIGHT_MOTION);
  moving.RecognitionMotionTolerance = 40;
  moving.RecognitionMotionPercentage = 15;
  Put(3, SeeColor());
  Put(7, WithoutAction(SeeColor()));
  Put(8, big);
  Put(9, negative);
  Put(11, moving);

  engine.UpdateColorTargets(nullptr);
  ASSERT_EQ(vision.colors.size(), 4u);  // stopped: every colour behaviour
  EXPECT_EQ(vision.colors[0].minPixels, kTestFrameWidth * kTestFrameHeight * 10 / 100);
  EXPECT_EQ(vision.colors[0].tolerance, 10);
  EXPECT_EQ(vision.colors[1].slot, 7);
  EXPECT_EQ(vision.colors[2].minPixels, INT_MAX);
  EXPECT_EQ(vision.colors[3].minPixels, 0);
  engine.UpdateMotionTargets();
  EXPECT_TRUE(vision.motions.empty());

  engine.OnRun();
  engine.UpdateColorTargets(nullptr);
  std::vector<int> slots;
  for (const app::ColorTarget& target : vision.colors) slots.push_back(target.slot);
  EXPECT_EQ(slots, (std::vector<int>{3, 8, 9}));  // running: armed ones only
  ASSERT_EQ(vision.motions.size(), 1u);
  EXPECT_EQ(vision.motions[0].slot, 11);
  EXPECT_EQ(vision.motions[0].tolerance, 40);
  EXPECT_EQ(vision.motions[0].percentage, 15);

  Frame({DetectionEvent::Motion(11)});
  EXPECT_TRUE(Logged("Detected motion matching Behavior 12"));
  EXPECT_TRUE(vision.motions.empty());  // nothing else is looked for while it runs
  engine.OnStop();
  EXPECT_EQ(vision.colors.size(), 4u);
  EXPECT_TRUE(vision.motions.empty());
}

TEST_F(RunEngineTest, EditorChangesRebuildTheColourTargets) {
  Put(3, SeeColor());
  set.SelectBehavior(5);  // another behaviour shown
  ASSERT_EQ(vision.colors.size(), 1u);
  EXPECT_EQ(vision.colors[0].slot, 3);
  // A sight colour switched on in the editor counts at once, with what is on screen.
  controls.SetColor(app::ids::kSightColor, 0x00FF00);
  controls.SetCheck(app::ids::kSightColorRadio, true);
  controls.SetCheck(app::ids::kConditionSight, true);
  set.OnCommand(app::ids::kConditionSight);
  ASSERT_EQ(vision.colors.size(), 2u);
  EXPECT_EQ(vision.colors[1].slot, 5);
  EXPECT_EQ(vision.colors[1].colour, 0x00FF00u);
  controls.SetCheck(app::ids::kConditionSight, false);
  set.OnCommand(app::ids::kConditionSight);
  EXPECT_EQ(vision.colors.size(), 1u);
  // A new set has no colours.
  set.NewBehaviorSet();
  EXPECT_TRUE(vision.colors.empty());
}

TEST_F(RunEngineTest, WithAPeerTheSetIsSentFirstAndAFailedSendRunsNothing) {
  remote.controller = true;
  Put(0, SeeColor());
  remote.sendFails = true;
  engine.OnTryIt();
  engine.OnRun();
  EXPECT_EQ(remote.sent, (std::vector<std::string>{"file, try 0", "file, run"}));
  EXPECT_EQ(engine.RunState(), kRunStopped);
  EXPECT_FALSE(std::filesystem::exists(window.programFolder + kSendBehaviorsFile));
  remote.sendFails = false;
  engine.OnTryIt();
  EXPECT_EQ(engine.RunState(), kRunTrying);
  motion.Finish(1);
  set.SequencingStep();
  EXPECT_EQ(remote.sent.back(), "try it done");
}

TEST_F(RunEngineTest, StopEndsTheRunningMotionAndReportsToThePeer) {
  remote.controller = true;
  Put(2, SeeColor());
  engine.OnRun();
  Frame({ColorEvent(2)});
  engine.OnStop();
  EXPECT_GE(motion.stops, 1);
  EXPECT_EQ(engine.CurrentBehavior(), -1);
  EXPECT_EQ(remote.sent, (std::vector<std::string>{"file, run", "stop"}));
  EXPECT_FALSE(std::filesystem::exists(window.programFolder + kSendBehaviorsFile));
  EXPECT_GE(remote.watchdogDisarms, 1);
  // Frames of a stopped set match nothing.
  Frame({ColorEvent(2)});
  EXPECT_EQ(motion.started.size(), 1u);
}

TEST_F(RunEngineTest, ClosingTheSetWhileAPeerIsConnectedTellsItToStop) {
  set.Stop();
  EXPECT_TRUE(remote.sent.empty());
  remote.controller = true;
  set.Stop();
  EXPECT_EQ(remote.sent, std::vector<std::string>{"stop"});
}

TEST_F(RunEngineTest, AReceivedSetReplacesTheSetUnlessAControllingUserKeepsTheirChanges) {
  std::vector<CBehavior> records = NewSet(kBehaviorCount);
  records[0].Name = "From the robot";
  const std::string path = File(kReceiveBehaviorsFile);
  ASSERT_TRUE(WriteBehaviorFile(path, records, false));

  EXPECT_FALSE(set.FromPeer());
  set.ReceiveBehaviors(path);
  EXPECT_EQ(set.Behavior(0).Name, "From the robot");
  EXPECT_FALSE(set.IsBehaviorSetModified());
  EXPECT_TRUE(prompts.Boxes().empty());
  EXPECT_TRUE(set.FromPeer());  // its photo and video names stay in the program folder

  // A controlling PC whose set changed asks first; Cancel keeps it.
  window.rcType = app::kRCTypeRemoteClient;
  set.Behavior(1).Name = "Mine";
  records[1].Name = "Theirs";
  ASSERT_TRUE(WriteBehaviorFile(path, records, false));
  prompts.Answer(app::PromptAnswer::Cancel);
  set.ReceiveBehaviors(path);
  ASSERT_EQ(prompts.Boxes().size(), 1u);
  EXPECT_EQ(prompts.Boxes()[0].text, kSyncSaveQuestion);
  EXPECT_EQ(set.Behavior(1).Name, "Mine");

  // A file that cannot be read changes nothing.
  platform::testing::WriteFileText(path, "not a behaviour file");
  prompts.Answer(app::PromptAnswer::No);
  set.ReceiveBehaviors(path);
  EXPECT_EQ(set.Behavior(1).Name, "Mine");
  EXPECT_TRUE(Logged("Error reading the behaviors received from the remote system"));

  // The user's own set again.
  set.NewBehaviorSet();
  EXPECT_FALSE(set.FromPeer());
}

}  // namespace
}  // namespace orvo::behaviors::testing
