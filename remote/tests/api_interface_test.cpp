// The text interface end to end over loopback: login with its limits, the dispatcher's replies
// and markers, the command handlers against a recording host, and the event queue.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

#include "app/password_digest.h"
#include "behaviors/behavior_types.h"
#include "behaviors/distance_unit.h"
#include "remote/api_interface.h"
#include "remote/tests/api_test_client.h"
#include "remote/tests/remote_test_support.h"

namespace orvo::remote {
namespace {

using namespace std::chrono_literals;
using testing::LineClient;
using testing::RemoteHarness;
using testing::VirtualClock;

// Stands in for the robot program behind the interface: command handlers reach it through the
// TextInterfaceHost overrides, which note what they were given and answer from fields that a test
// sets beforehand. Tests compare those notes with the replies the client read.
class RecordingHost final : public TextInterfaceHost {
 public:
  // Holds stops and speech recogniser calls in the order they came. Moves and sounds go to their
  // own vectors, so a check such as calls.front() == "stop" is not disturbed by an earlier move.
  std::vector<std::string> calls;
  std::vector<behaviors::CBehavior> motions;
  std::vector<behaviors::CBehavior> sounds;
  std::vector<std::string> objects;  // newest first
  // Returned for each motion after it is recorded. With 8 a move is answered "OK"; a test that
  // sets 13 gets an error reply instead, though the motion is still added to motions.
  int motionStatus = 8;
  std::map<int, std::uint16_t> analog;  // input number -> value; missing: the read fails
  std::uint16_t digitalIn = 0x1a2b;
  std::uint16_t digitalOut = 0;
  bool recognitionRequired = false;
  std::string speechError;
  // Counts attempts, including those that fail for a missing input, so it can serve as a measure
  // of how many command lines have been handled so far.
  int analogReads = 0;

  void StopMotionAndBehaviors() override { calls.push_back("stop"); }
  int StartMotion(const behaviors::CBehavior& record) override {
    motions.push_back(record);
    return motionStatus;
  }
  void PlaySound(const behaviors::CBehavior& record) override { sounds.push_back(record); }
  void SetRecognitionRequired(bool required) override { recognitionRequired = required; }
  std::vector<std::string> ObjectNames() const override { return objects; }
  bool ReadAnalogInput(int board, int channel, std::uint16_t& value) override {
    ++analogReads;
    // The two-part address is folded back into the input number of the command: board 1, channel 7
    // gives 1 * 8 + 7 = 15, and input 8 is board 1, channel 0.
    const auto found = analog.find(board * 8 + channel);
    if (found == analog.end()) return false;
    value = found->second;
    return true;
  }
  bool ReadDigitalInputs(std::uint16_t& bits) override {
    bits = digitalIn;
    return true;
  }
  bool WriteDigitalOutputs(std::uint16_t bits) override {
    digitalOut = bits;
    return true;
  }
  // The heading is in radians, a quarter turn here. The position command is expected to answer "OK
  // 12.3 -5.0 90.0", so this pose exercises both the conversion to degrees and the rounding to one
  // decimal.
  void RobotPose(double& x, double& y, double& heading) override {
    x = 12.34;
    y = -5.0;
    heading = 1.5707963267948966;
  }
  std::string StartSpeechRecognition(bool dictation, bool levels) override {
    // Both wishes are spelled into one entry, for example "listen speech levels", so a test can
    // see the full set asked for by each call. The entry is made even when speechError makes the
    // start fail.
    calls.push_back(std::string("listen") + (dictation ? " speech" : "") + (levels ? " levels" : ""));
    return speechError;
  }
  void StopSpeechRecognition() override { calls.push_back("stop listening"); }
  // Accepts a single name, which lets the play command be tested with one file that is found and
  // one that is refused without touching the disk.
  bool PlayableFile(const std::string& name) const override { return name == "chime.wav"; }
};

// The API In Use dialog: runs the test's steps while it is up (the GUI thread keeps being
// pumped by them), then ends with the Disconnect button when the test pressed it.
class ScriptedApiInUse final : public ApiInUseDialogs, public ApiInUseDialog {
 public:
  // Counts runs of the dialog. Waiting for it to grow tells a new login's dialog from one that an
  // earlier login in the same test has already closed.
  int shown = 0;
  bool open = false;
  bool ended = false;                    // by its owner
  std::optional<ApiInUseResult> press;   // set by the steps: the Disconnect button
  std::function<void()> whileOpen;

  // The interface gets the dialog's pointer before the steps run and nullptr after them, so it can
  // call End() just while the dialog is up. A press left from before is cleared here, so the steps
  // themselves have to set it. open goes false last, once the pointer is withdrawn.
  ApiInUseResult RunApiInUse(const std::function<void(ApiInUseDialog*)>& opened) override {
    ++shown;
    open = true;
    ended = false;
    press.reset();
    opened(this);
    // Taking the steps out before running them makes them single-use: a dialog opened by a later
    // login does not run them again, and steps may set whileOpen anew while they run.
    if (auto steps = std::exchange(whileOpen, nullptr)) steps();
    opened(nullptr);
    open = false;
    return press.value_or(ApiInUseResult{});
  }
  // Records the request and no more: it does not cut the steps short, so a test can still make its
  // checks after the dialog was told to end.
  void End() override { ended = true; }
};

class ApiInterfaceTest : public ::testing::Test {
 protected:
  // The environment's callbacks capture the fixture and run later, when the interface needs them.
  // The digest is fetched through one of them, so a test that changes it affects the next login
  // without rebuilding the interface.
  ApiInterfaceTest()
      : api(TextInterfaceEnvironment{harness.Dispatcher(), dialogs, refusals,
                                     [this] { return digest; },
                                     [this] { ++disabled; },
                                     [this] {
                                       // Counted before listening again, so tests can tell this
                                       // path, taken after a press of Disconnect, from the
                                       // interface's own return to listening when a client leaves.
                                       ++reconnects;
                                       api.Listen(0);
                                     },
                                     [this](const std::string& text) { notices.push_back(text); }, clock.Clock()}) {
    // The host is attached before listening starts, so no client can send a command while there is
    // none. Port 0 lets the system pick a free port, which keeps parallel test runs from
    // colliding.
    api.AttachHost(&host);
    api.Listen(0);
    EXPECT_TRUE(api.Server().WaitListening(10s));
  }

  // A client connected, not logged in.
  LineClient& Connect() {
    // The port is read afresh because listening again on port 0 may give another one. The new
    // client is built before the old one is destroyed by the assignment.
    client = std::make_unique<LineClient>(api.Server().ListeningPort());
    EXPECT_TRUE(harness.PumpUntil([&] { return api.Server().State() == CAPIConnection::kClientConnected; }));
    return *client;
  }
  // A client logs in; `steps` run while the API In Use dialog is up.
  void LogIn(const std::function<void()>& steps, const std::string& login = "login secret") {
    // The steps run nested: PumpUntil below handles the login line, which opens the dialog, whose
    // RunApiInUse calls the steps, and these pump again through Next(). They are captured by
    // reference, so this method has to outlast the dialog.
    Connect();
    dialogs.whileOpen = [&] {
      EXPECT_EQ(Next(), "OK");
      EXPECT_TRUE(api.LoggedIn());
      steps();
    };
    // Both conditions are needed: shown alone would be satisfied as soon as the dialog opens, and
    // !open alone before the login line has been handled.
    const int before = dialogs.shown;
    client->Send(login + "\n");
    EXPECT_TRUE(harness.PumpUntil([&] { return dialogs.shown > before && !dialogs.open; }));
  }
  // The next line the client receives, pumping the GUI thread meanwhile.
  std::string Next() {
    // Replies are produced by handlers on this same thread, so a plain blocking read would wait
    // for itself. The text returned on a timeout differs from an empty line, which is a real
    // reply, for instance at the end of the objects list.
    std::string line;
    if (!harness.PumpUntil([&] { return client->TryReadLine(line); })) return "<no reply>";
    return line;
  }
  // Reads a single line. A command with a longer answer leaves the rest in the client, and the
  // test must fetch it with Next() before the next Ask, or replies and questions fall out of step.
  std::string Ask(const std::string& line) {
    client->Send(line + "\n");
    return Next();
  }

  // Order matters here: api is built from the harness, clock, dialogs and refusals, so these come
  // first and are destroyed after it. The client comes last and so is closed before the interface
  // goes.
  RemoteHarness harness;
  VirtualClock clock;
  ScriptedApiInUse dialogs;
  // Lives outside the interface and counts by address, so a client does not lose its record of
  // refusals by connecting again.
  CLoginBackoff refusals;
  std::string digest = app::DigestPassword("secret");
  int disabled = 0;
  int reconnects = 0;
  std::vector<std::string> notices;
  RecordingHost host;
  CTextInterface api;
  std::unique_ptr<LineClient> client;
};

TEST_F(ApiInterfaceTest, BeforeLoginOnlyLoginAndBlankLinesAreAccepted) {
  Connect();
  EXPECT_EQ(Ask(""), "OK");
  // The marker shows how far reading got: the word "move" was taken and turned down, so it stands
  // before "3". With "login" alone there is no text left, and it stands at the end.
  EXPECT_EQ(Ask("move 3 feet"), "Error: 'move (*)3 feet', Expected 'login'.");
  EXPECT_EQ(Ask("login"), "Error: 'login(*)', Expected password.");
  // Set by hand instead of through LogIn, which would open a new connection and replace the client
  // whose earlier lines were just checked.
  dialogs.whileOpen = [&] {
    EXPECT_EQ(Next(), "OK");
    EXPECT_TRUE(api.LoggedIn());
    EXPECT_EQ(Ask("login secret"), "Error: 'login (*)secret', Expected 'clear', 'events', 'input', 'move', "
                                   "'objects', 'output', 'play', 'position', 'sense', 'set', or 'stop'.");
  };
  // Upper case on purpose: the keyword is matched without regard to case, while the password
  // behind it is sent as stored.
  client->Send("LOGIN secret\n");
  EXPECT_TRUE(harness.PumpUntil([&] { return dialogs.shown == 1 && !dialogs.open; }));
}

TEST_F(ApiInterfaceTest, BadPasswordsWaitGrowCloseAfterThreeAndNoPasswordRefusesAll) {
  Connect();
  // The address is in network byte order, the form in which the refusals are looked up.
  const in_addr_t address = htonl(INADDR_LOOPBACK);
  client->Send("login wrong\n");
  std::string line;
  // Held for a second of the clock: nothing comes before it passes.
  EXPECT_TRUE(harness.PumpUntil([&] { return refusals.Refusals(address) == 1; }));
  // The refusal is already counted but its reply is held on the virtual clock, so real time
  // passing cannot release it. Each advance below is followed by Wake() so the server's thread
  // looks at the clock again.
  EXPECT_FALSE(client->TryReadLine(line));
  clock.Advance(1000ms);
  api.Server().Wake();
  EXPECT_EQ(Next(), "Error: 'login wrong(*)', Bad password.");
  // The second refusal of this address waits two seconds.
  client->Send("login worse\n");
  EXPECT_TRUE(harness.PumpUntil([&] { return refusals.Refusals(address) == 2; }));
  clock.Advance(1000ms);
  api.Server().Wake();
  // The condition is never true, so this just pumps for 100 ms of real time, giving a reply
  // released too early the chance to arrive. One of the two seconds has passed at this point.
  harness.PumpUntil([] { return false; }, 100ms);
  EXPECT_FALSE(client->TryReadLine(line));
  clock.Advance(1000ms);
  api.Server().Wake();
  EXPECT_EQ(Next(), "Error: 'login worse(*)', Bad password.");
  // The third closes the connection after its reply; a line behind it is never answered.
  client->Send("login worst\nlogin secret\n");
  EXPECT_TRUE(harness.PumpUntil([&] { return refusals.Refusals(address) == 3; }));
  clock.Advance(4000ms);
  api.Server().Wake();
  EXPECT_EQ(Next(), "Error: 'login worst(*)', Bad password.");
  EXPECT_TRUE(harness.PumpUntil([&] { return !client->TryReadLine(line) && client->Closed(); }));
  // The right password was sent directly behind the third wrong one. Had that line been read, the
  // client would be logged in, so this is what shows it was dropped with the connection.
  EXPECT_FALSE(api.LoggedIn());
  EXPECT_EQ(refusals.Refusals(address), 3U);
  client->Close();
  EXPECT_FALSE(harness.Logged("wrong"));  // received lines are never logged

  // The server listens again; with no password stored every login is refused.
  EXPECT_TRUE(api.Server().WaitListening(10s));
  digest.clear();
  Connect();
  client->Send("login secret\n");
  // The count goes on from 3 to 4 although this is a new connection, since it belongs to the
  // address. The clock is therefore moved by 8 seconds, after 1, 2 and 4 for the earlier refusals.
  EXPECT_TRUE(harness.PumpUntil([&] { return refusals.Refusals(address) == 4; }));
  clock.Advance(8000ms);
  api.Server().Wake();
  EXPECT_EQ(Next(), "Error: 'login secret(*)', Bad password.");
}

// Lines sent behind a refused password wait with it; once the wait is over, the right login
// and the commands behind it are all answered, those behind the login while its dialog is up,
// without the client sending anything more.
TEST_F(ApiInterfaceTest, CommandsHeldBehindARefusalAreAnsweredOnceTheLoginIsRight) {
  Connect();
  std::vector<std::string> replies;
  dialogs.whileOpen = [&] {
    // The first of the four lines is the refusal: it was sent before the dialog opened but has not
    // been read yet. This is why LogIn, which expects "OK" first, is not used.
    for (int i = 0; i < 4; ++i) replies.push_back(Next());
  };
  client->Send("login wrong\nlogin secret\nstop\nposition\n");
  // The refusal is queued once its hold is in force (the hold counts from the clock's now).
  EXPECT_TRUE(harness.PumpUntil([&] { return api.Server().UnsentBytes() > 0; }));
  // Advancing before the hold was set would leave the reply waiting for another second that no one
  // adds to the clock, and the test would time out.
  clock.Advance(1000ms);
  api.Server().Wake();
  // The replies are complete once this returns: the dialog opens and runs its steps inside a
  // single turn of this pump, so the condition is not looked at again until they are done.
  EXPECT_TRUE(harness.PumpUntil([&] { return dialogs.shown == 1; }));
  EXPECT_EQ(replies, (std::vector<std::string>{"Error: 'login wrong(*)', Bad password.", "OK", "OK",
                                               "OK 12.3 -5.0 90.0"}));
  client->Close();
  EXPECT_TRUE(harness.PumpUntil([&] { return !dialogs.open; }));
}

TEST_F(ApiInterfaceTest, AClientThatDoesNotLogInWithinAMinuteIsClosed) {
  Connect();
  EXPECT_EQ(Ask(""), "OK");
  clock.Advance(59s);
  api.Server().Wake();
  // Answered at 59 seconds, yet the connection still ends one second later: the limit runs from
  // the connection, and blank lines do not extend it.
  EXPECT_EQ(Ask(""), "OK");
  clock.Advance(1s);
  api.Server().Wake();
  std::string line;
  EXPECT_TRUE(harness.PumpUntil([&] { return !client->TryReadLine(line) && client->Closed(); }));
  EXPECT_TRUE(harness.Logged("did not log in in time"));
  // A logged-in client is not timed out.
  EXPECT_TRUE(api.Server().WaitListening(10s));
  LogIn([&] {
    // Sixty times the limit for logging in, so a deadline left in force after the login would
    // close the connection here.
    clock.Advance(3600s);
    api.Server().Wake();
    EXPECT_EQ(Ask("stop"), "OK");
  });
}

// One command line without its newline, and the first line expected in return.
struct CommandCase {
  const char* line;
  const char* reply;
};

TEST_F(ApiInterfaceTest, CommandRepliesAndErrors) {
  host.objects = {"cup", "Red Ball"};
  // The value tells which input was read: 100 + i, so "input analog 15 0 8" has to give 115, 100
  // and 108 in the order asked.
  for (int i = 0; i < 16; ++i) host.analog[i] = static_cast<std::uint16_t>(100 + i);
  LogIn([&] {
    // The cases run in order on one login, so earlier settings stay in force. A value that was
    // read and then found out of range puts the marker behind it, as in "input analog 16(*)"; a
    // word that fits no keyword is not consumed, so the marker stands before it, as in "output
    // (*)analog 1". Object names are compared with case, unlike keywords: "cup" is found and "Cup"
    // is not.
    const CommandCase cases[] = {
        {"", "OK"},
        {"frobnicate", "Error: 'frobnicate(*)', Expected 'clear', 'events', 'input', 'move', 'objects', 'output', "
                       "'play', 'position', 'sense', 'set', or 'stop'."},
        {"MOVE 3 feet", "OK"},
        {"move 3 parsecs", "OK"},
        {"move 3", "Error: 'move 3(*)', Expected distance units."},
        {"move 'rotate toward'", "Error: 'move 'rotate toward'(*)', Expected a number from -2147483648.000000 to "
                                 "2147483647.000000."},
        {"move rotate toward sky", "Error: 'move rotate toward (*)sky', Expected 'object' or 'color'."},
        {"move rotate toward object cup", "OK"},
        {"move rotate toward object Cup", "Error: 'move rotate toward object Cup(*)', Object 'Cup' not found in object "
                                          "library."},
        {"move drive toward object \"Red Ball\" stop 2 degrees",
         "Error: 'move drive toward object \"Red Ball\" stop 2 degrees(*)', Expected stop distance units, such as "
         "'inches', 'centimeters', etc."},
        {"move drive toward color 1 2 3 stop 10 %", "OK"},
        {"move drive toward color 1 2 3 stop 10", "OK"},
        {"move drive toward color 1 2 3 stop 10 percent",
         "Error: 'move drive toward color 1 2 3 stop 10 percent(*)', Expected end of line or '%', for % of screen."},
        {"move drive toward color 1 2 3 now", "Error: 'move drive toward color 1 2 3 now(*)', Expected end of line, or "
                                              "'stop'."},
        {"move drive toward color 1 2 256", "Error: 'move drive toward color 1 2 256(*)', Expected an integer from 0 "
                                            "to 255."},
        {"input analog", "OK 100 101 102 103 104 105 106 107 108 109 110 111 112 113 114 115"},
        {"input analog 15 0 8", "OK 115 100 108"},
        {"input analog 16", "Error: 'input analog 16(*)', Expected an integer from 0 to 15."},
        {"input digital", "OK 1a2b"},
        {"input", "Error: 'input(*)', Expected 'analog' or 'digital'."},
        {"output digital 1ff", "Error: 'output digital 1ff(*)', Expected a hexadecimal number from 0 to ff."},
        {"output digital a5", "OK"},
        {"output analog 1", "Error: 'output (*)analog 1', Expected 'digital'."},
        {"position", "OK 12.3 -5.0 90.0"},
        {"position now", "Error: 'position (*)now', Expected end of line."},
        {"play file chime.wav", "OK"},
        {"play file /dev/zero", "Error: 'play file /dev/zero(*)', Sound file '/dev/zero' not found."},
        {"play phrase \"hello there\" voice Anna", "OK"},
        {"play tune", "Error: 'play (*)tune', Expected 'file' or 'phrase'."},
        {"play phrase \"unclosed", "Error: 'play phrase (*)\"unclosed', Unmatched quote."},
        {"sense smells", "Error: 'sense (*)smells', Expected 'objects', 'sound level', or 'speech'."},
        {"set v 40", "OK"},
        {"set w 91", "Error: 'set w 91(*)', Expected an integer from 5 to 90."},
        {"set color percentage 0.05", "Error: 'set color percentage 0.05(*)', Expected a number from 0.100000 to "
                                      "100.000000."},
        {"set obstacle avoidance on method sonar",
         "Error: 'set obstacle avoidance on method sonar(*)', Expected 'intensity' or 'color'."},
        {"set obstacle avoidance", "Error: 'set obstacle avoidance(*)', Expected 'on', or 'off'."},
        {"set collision detection on loudly", "Error: 'set collision detection on (*)loudly', Expected 'sensitivity', "
                                              "or end of line."},
        {"set gravity off", "Error: 'set (*)gravity off', Expected 'voice', 'linear velocity' (or 'v'), 'angular "
                            "velocity' (or 'w'), 'power stopped', 'power moving', 'collision detection', 'obstacle "
                            "avoidance', 'confidence threshold', 'color tolerance', or 'color percentage'."},
        {"stop", "OK"},
    };
    for (const CommandCase& c : cases) {
      SCOPED_TRACE(c.line);
      EXPECT_EQ(Ask(c.line), c.reply);
    }
    // An over-long line gets one error; the next line is read as usual.
    EXPECT_EQ(Ask(std::string(20000, 'm')), "Error: Line too long.");
    // Getting "OK" here shows that the long line used up exactly one reply and that its remainder
    // was not taken for further commands.
    EXPECT_EQ(Ask("stop"), "OK");
    EXPECT_EQ(host.digitalOut, 0xa5);
    // Just the chime and the phrase reached the host. The missing file, the unknown word and the
    // unclosed quote were refused before a sound was started.
    ASSERT_EQ(host.sounds.size(), 2U);
    EXPECT_EQ(host.sounds[1].PlaySpeakPhrase, "hello there");
    EXPECT_EQ(host.sounds[1].SoundTTSVoice, "Anna");
  });
}

TEST_F(ApiInterfaceTest, MovesCarryTheirTargetsUnitsAndTheRecordsSettings) {
  host.objects = {"cup"};
  LogIn([&] {
    EXPECT_EQ(Ask("set v 40"), "OK");
    EXPECT_EQ(Ask("set w 45"), "OK");
    EXPECT_EQ(Ask("move 3 feet"), "OK");
    EXPECT_EQ(Ask("move -1 meters"), "OK");
    EXPECT_EQ(Ask("move 90 degrees"), "OK");
    // An unknown unit is accepted and treated as centimeters, which is checked on motions[3]
    // below.
    EXPECT_EQ(Ask("move 25 xyz"), "OK");
    EXPECT_EQ(Ask("move drive toward object cup stop 2 feet"), "OK");
    ASSERT_EQ(host.motions.size(), 5U);
    // A reference into a vector that grows with each move: it must not be used after "move 1 feet"
    // below, which adds a sixth motion and may move the elements.
    const auto& feet = host.motions[0];
    EXPECT_EQ(feet.MoveType, behaviors::MOVE_FIXED);
    EXPECT_EQ(feet.MoveDistance, 3.0);
    EXPECT_EQ(feet.MoveDistanceUnits, behaviors::UNIT_FEET);
    EXPECT_EQ(feet.MoveDirection, behaviors::DIRECTION_FORWARD);
    // The one "set v 40" appears as 40 for fixed moves, while the two drive-toward speeds are
    // expected to be 30. A change that copies v into all three fails here.
    EXPECT_EQ(feet.MotionLinearFixed, 40);
    EXPECT_EQ(feet.MotionLinearDriveToColor, 30);
    EXPECT_EQ(feet.MotionLinearDriveToObject, 30);
    EXPECT_EQ(feet.MotionAngularFaceObject, 45);
    EXPECT_EQ(host.motions[1].MoveDistance, -1.0);
    EXPECT_EQ(host.motions[1].MoveDistanceUnits, behaviors::UNIT_METERS);
    // Degrees turn the same command into a rotation: "move 90 degrees" goes left, where a positive
    // distance in feet goes forward.
    EXPECT_EQ(host.motions[2].MoveDirection, behaviors::DIRECTION_LEFT);
    EXPECT_EQ(host.motions[2].MoveDistanceUnits, behaviors::UNIT_DEGREES);
    EXPECT_EQ(host.motions[3].MoveDistanceUnits, behaviors::UNIT_CENTIMETERS);
    EXPECT_EQ(host.motions[4].MoveType, behaviors::MOVE_DRIVE_TOWARD);
    EXPECT_EQ(host.motions[4].MoveTowardObjectName, "cup");
    EXPECT_EQ(host.motions[4].MoveStopDistance, 2.0);
    EXPECT_EQ(host.motions[4].MoveStopDistanceUnits, behaviors::UNIT_FEET);
    // No "sense objects" was sent, so it was a move command that asked for recognition, which
    // driving toward an object depends on.
    EXPECT_TRUE(host.recognitionRequired);
    // A refused motion is an error with the status's text.
    host.motionStatus = 13;
    // Compares the beginning alone, because the rest is the text that belongs to the status and is
    // not fixed by this test.
    EXPECT_NE(Ask("move 1 feet").find("Error: 'move 1 feet(*)', "), std::string::npos);
    // A bad avoidance method changes nothing.
    const behaviors::CBehavior before = api.Record();
    // The valid tolerance comes before the bad method, so a handler that stored options while
    // reading them would have changed the record already. They have to be gathered first and
    // applied once the whole line is accepted.
    EXPECT_EQ(Ask("set obstacle avoidance on tolerance 20 method sonar"),
              "Error: 'set obstacle avoidance on tolerance 20 method sonar(*)', Expected 'intensity' or 'color'.");
    EXPECT_TRUE(api.Record() == before);
    // Here the method comes before the tolerance, the reverse of the refused line above, so the
    // options may not depend on their order.
    EXPECT_EQ(Ask("set obstacle avoidance on method color tolerance 20 disable distance 30"), "OK");
    EXPECT_EQ(api.Record().MotionAvoidObstacles, 1);
    EXPECT_EQ(api.Record().ObstacleAvoidanceMethod, behaviors::AVOID_METHOD_COLOR);
    EXPECT_EQ(api.Record().ObstacleAvoidanceTolerance, 20);
    EXPECT_EQ(api.Record().ObstacleAvoidanceStandoffDistance, 30);
  });
}

TEST_F(ApiInterfaceTest, AFloodingSlowReaderGetsEveryReplyInOrderWithBoundedQueues) {
  LogIn([&] {
    // 10 MB of command lines, each answered with an error that repeats it.
    const int count = 10000;
    // Writing needs its own thread: once the socket buffers are full the write blocks until
    // replies are read, and reading happens on this one. The descriptor is copied into the lambda,
    // while count is borrowed, so the thread must be joined before the steps return.
    std::thread writer([&, fd = client->Fd()] {
      for (int i = 0; i < count; ++i) {
        const std::string line = std::to_string(i) + std::string(1000, 'z') + "\n";
        testing::WriteBytes(fd, {reinterpret_cast<const std::uint8_t*>(line.data()), line.size()});
      }
    });
    // Sampled once per check of the condition, so these are the largest values seen and not exact
    // peaks.
    std::size_t mostUnsent = 0;
    std::size_t mostWaiting = 0;
    int received = 0;
    bool inOrder = true;
    harness.PumpUntil(
        [&] {
          mostUnsent = std::max(mostUnsent, api.Server().UnsentBytes());
          mostWaiting = std::max(mostWaiting, api.Server().WaitingLines());
          std::string line;
          // A slow reader: a few replies per turn of the GUI thread.
          for (int n = 0; n < 20 && client->TryReadLine(line); ++n) {
            // The number of replies so far is also the number at the head of the next expected
            // line: after 7 replies the next must repeat "7zzz...". A lost, doubled or swapped
            // reply makes inOrder false, and it stays false.
            const std::string sent = std::to_string(received) + std::string(1000, 'z');
            inOrder = inOrder && line.starts_with("Error: '" + sent + "(*)', Expected 'clear'");
            ++received;
          }
          return received == count;
        },
        120s);
    writer.join();
    EXPECT_EQ(received, count);
    EXPECT_TRUE(inOrder);
    EXPECT_LT(mostUnsent, kMaxUnsentApiBytes);
    // The byte limit is strict, while the count of waiting lines may pass its limit by up to two.
    EXPECT_LE(mostWaiting, kMaxWaitingApiLines + 2);
  });
}

// A client that pipelines its lines gets a few handled per turn of the GUI thread's loop: what
// was queued for the window meanwhile (here a marker message) is handled between two turns.
TEST_F(ApiInterfaceTest, PipelinedLinesAreTakenAFewPerTurnOfTheWindowsLoop) {
  host.analog[3] = 1234;
  LogIn([&] {
    std::string lines;
    for (int i = 0; i < 40; ++i) lines += "input analog 3\n";
    client->Send(lines);
    // Queued by the connection, with the window's message for them, not handled yet.
    const auto queued = std::chrono::steady_clock::now() + 20s;
    // Sleeps instead of pumping, since a pump would start handling lines before all 40 are queued.
    // Both conditions matter: the window's message must be in the queue before the marker is
    // posted, or the marker would come first and see no reads.
    while ((api.Server().WaitingLines() < 40 || harness.Dispatcher().Pending() == 0) &&
           std::chrono::steady_clock::now() < queued) {
      std::this_thread::sleep_for(1ms);  // polling the connection thread, not waiting for time
    }
    ASSERT_EQ(api.Server().WaitingLines(), 40u);
    std::vector<int> readsAtMarkers;
    // The tick message serves as a marker. Each one notes the reads made so far and posts the
    // next, which lands behind the message the interface has queued for its remaining lines, so
    // markers and turns alternate.
    harness.Dispatcher().SetHandler(platform::MessageKind::WM_RC_SERVER_TICK, [&](platform::GuiMessage&) {
      readsAtMarkers.push_back(host.analogReads);
      if (readsAtMarkers.size() < 3) harness.Dispatcher().Post(platform::GuiMessage(platform::MessageKind::WM_RC_SERVER_TICK));
      return std::intptr_t{0};
    });
    harness.Dispatcher().Post(platform::GuiMessage(platform::MessageKind::WM_RC_SERVER_TICK));
    EXPECT_TRUE(harness.PumpUntil([&] { return host.analogReads == 40; }));
    // Three full turns have to fit into the 40 lines. With more than 13 lines per turn the third
    // marker would see fewer than three times the constant, and this test would need more lines.
    const std::vector<int> expected = {static_cast<int>(kApiLinesPerTurn), static_cast<int>(2 * kApiLinesPerTurn),
                                       static_cast<int>(3 * kApiLinesPerTurn)};
    EXPECT_EQ(readsAtMarkers, expected);
    for (int i = 0; i < 40; ++i) EXPECT_EQ(Next(), "OK 1234") << i;
  });
}

TEST_F(ApiInterfaceTest, ObjectsListEndsWithAnEmptyLine) {
  LogIn([&] {
    EXPECT_EQ(Ask("objects"), "OK");
    // An empty list still sends its closing empty line, so a client can read up to it without
    // knowing the number of objects.
    EXPECT_EQ(Next(), "");
    host.objects = {"newest", "older one"};
    EXPECT_EQ(Ask("objects"), "OK");
    EXPECT_EQ(Next(), "newest");
    EXPECT_EQ(Next(), "older one");
    EXPECT_EQ(Next(), "");
  });
}

TEST_F(ApiInterfaceTest, EventsFollowTheirCommandAndStopAtTheNextLine) {
  LogIn([&] {
    api.PostAPIEvent("move done");
    api.AddAPIEvent("speech hello");
    EXPECT_EQ(Ask("events"), "OK");
    EXPECT_EQ(Next(), "move done");
    EXPECT_EQ(Next(), "speech hello");
    // Posted after "events" was answered and sent without a further command: until the client's
    // next line, new events go straight out.
    api.PostAPIEvent("play done");
    EXPECT_EQ(Next(), "play done");
    EXPECT_EQ(Ask("stop"), "OK");
    api.PostAPIEvent("move error Robot is idle.");
    api.AddAPIEvent("object \"cup\" 1 2 3 4 0.0");
    EXPECT_EQ(Ask(""), "OK");
    // Neither "stop" nor the blank line delivered the two events; they wait in the queue for the
    // next "events".
    EXPECT_EQ(api.QueuedEvents(), 2U);
    // A new move drops the results of the earlier one.
    EXPECT_EQ(Ask("move 1 feet"), "OK");
    EXPECT_EQ(Ask("events"), "OK");
    // The earlier "move error" line is gone while the object line behind it was kept, so a new
    // move removes move results and not the whole queue.
    EXPECT_EQ(Next(), "object \"cup\" 1 2 3 4 0.0");
    EXPECT_EQ(Ask("clear"), "OK");
    // The queue keeps the newest lines.
    for (int i = 0; i < 10005; ++i) api.PostAPIEvent("sound level " + std::to_string(i));
    EXPECT_EQ(api.QueuedEvents(), kMaxApiEvents);
    EXPECT_EQ(Ask("events"), "OK");
    EXPECT_EQ(Next(), "sound level 5");
  });
}

TEST_F(ApiInterfaceTest, SensingStartsAndStopsTheRecogniser) {
  LogIn([&] {
    EXPECT_EQ(Ask("sense speech"), "OK");
    EXPECT_TRUE(api.SensesSpeech());
    EXPECT_EQ(host.calls.back(), "listen speech");
    EXPECT_EQ(Ask("sense sound level on"), "OK");
    // The recogniser is started again with both wishes, so turning on sound levels must not lose
    // the speech asked for before.
    EXPECT_EQ(host.calls.back(), "listen speech levels");
    EXPECT_EQ(Ask("sense speech off"), "OK");
    EXPECT_EQ(host.calls.back(), "listen levels");
    EXPECT_EQ(Ask("sense sound level off"), "OK");
    // Turning off the last of the two stops the recogniser instead of starting it with neither.
    EXPECT_EQ(host.calls.back(), "stop listening");
    EXPECT_EQ(api.SensingFlags(), 0);
    host.speechError = "the capture device mic: snd_pcm_open: No such file or directory";
    EXPECT_EQ(Ask("sense speech"), "Error: 'sense speech(*)', Error initializing sound/speech recognition engine "
                                   "(pocketsphinx): the capture device mic: snd_pcm_open: No such file or directory.");
    EXPECT_TRUE(api.SensesSpeech());  // the flags changed before the failure
    EXPECT_EQ(Ask("sense objects"), "OK");
    EXPECT_TRUE(host.recognitionRequired);
  });
}

TEST_F(ApiInterfaceTest, TheClientLeavingEndsTheDialogStopsTheRobotAndListensAgain) {
  LogIn([&] {
    EXPECT_EQ(Ask("sense objects"), "OK");
    api.PostAPIEvent("move done");
    // Emptied after the setup so that the first entry below is the interface's first call on the
    // client's departure.
    host.calls.clear();
    client->Close();
    // The departure is handled by the pump inside the steps, while the dialog is still up, so the
    // interface has to reach it through the pointer it was handed.
    EXPECT_TRUE(harness.PumpUntil([&] { return dialogs.ended; }));
    EXPECT_FALSE(api.LoggedIn());
    EXPECT_EQ(api.QueuedEvents(), 0U);
    EXPECT_EQ(api.SensingFlags(), 0);
    EXPECT_FALSE(host.recognitionRequired);
    EXPECT_FALSE(host.calls.empty());
    EXPECT_EQ(host.calls.front(), "stop");
    EXPECT_TRUE(api.Server().WaitListening(10s));
    api.PostAPIEvent("move done");  // no client: nothing is queued
    EXPECT_EQ(api.QueuedEvents(), 0U);
    EXPECT_EQ(disabled, 0);
    // Listening resumed without the reconnect callback, which is kept for the Disconnect button.
    EXPECT_EQ(reconnects, 0);
  });
}

// Connecting and leaving without a login (or after a refused one) stops nothing that runs.
TEST_F(ApiInterfaceTest, AClientThatNeverLoggedInLeavesTheRobotAlone) {
  // Without a login there is no dialog to end and no host call to wait for, so the log line is
  // what tells that the departure was handled.
  const auto departures = [&] { return harness.CountLogged("API client terminated connection"); };
  for (const char* sent : {"", "login wrong\n"}) {
    SCOPED_TRACE(sent);
    // Taken anew in each round, since the log still holds the line from the round before.
    const std::size_t before = departures();
    Connect().Send(sent);
    client->Close();
    ASSERT_TRUE(harness.PumpUntil([&] { return departures() > before; }));
    EXPECT_TRUE(api.Server().WaitListening(10s));
  }
  EXPECT_TRUE(host.calls.empty());
  // A client that logged in does stop the robot when it leaves.
  LogIn([&] {
    client->Close();
    EXPECT_TRUE(harness.PumpUntil([&] { return dialogs.ended; }));
  });
  ASSERT_FALSE(host.calls.empty());
  EXPECT_EQ(host.calls.front(), "stop");
}

TEST_F(ApiInterfaceTest, DisconnectInTheDialogDisablesOnlyWhenChecked) {
  // The first flag is the press of Disconnect, the second the box that also turns the interface
  // off. The result takes effect after the steps return.
  LogIn([&] { dialogs.press = ApiInUseResult{true, false}; });
  EXPECT_EQ(disabled, 0);
  EXPECT_EQ(reconnects, 1);
  std::string line;
  EXPECT_TRUE(harness.PumpUntil([&] { return !client->TryReadLine(line) && client->Closed(); }));
  EXPECT_TRUE(api.Server().WaitListening(10s));
  LogIn([&] { dialogs.press = ApiInUseResult{true, true}; });
  EXPECT_EQ(disabled, 1);
  EXPECT_EQ(reconnects, 2);
}

TEST_F(ApiInterfaceTest, ShutdownWithAClientLoggedInEndsTheDialogAndStopsTheRobot) {
  LogIn([&] {
    host.calls.clear();
    // The program closes from within the dialog's loop, as a signal's close would.
    api.Shutdown();
    EXPECT_TRUE(dialogs.ended);
    EXPECT_FALSE(api.LoggedIn());
    ASSERT_FALSE(host.calls.empty());
    EXPECT_EQ(host.calls.front(), "stop");
    // Idle and not listening: after a shutdown the server must not open for the next client, as it
    // does when a client leaves by itself.
    EXPECT_EQ(api.Server().State(), CAPIConnection::kIdle);
  });
  // Checked after the dialog has returned into the interface, which was shut down beneath it: that
  // return must not start listening again.
  EXPECT_EQ(reconnects, 0);
}

}  // namespace
}  // namespace orvo::remote
