/*
 * Runs an errand on its own thread as a state machine whose steps are robot commands. Start reads
 * the settings and launches Thread, which repeats passes until a stop. ApproachMarker, FetchDrink
 * and FinalTurn set the state that is to follow, send a command through Command and sleep in
 * WaitForWake. The robot's notices arrive in OnCompletion and OnProgress, which change m_state
 * where needed and set m_wake. Stop works the same way: it stores BR_STOP and wakes the thread,
 * which leaves its loops when it next reads the state.
 */
#include "robot/beer_run.h"

#include <chrono>
#include <cstdio>

#include "robot/config_file.h"
#include "robot/config_keys.h"
#include "robot/errand_host.h"
#include "robot/object_tracker.h"

namespace orvo::robot {
namespace {

// Indexed by BeerRunState, so the order must be that of the enum, from BR_WAIT at 0 to BR_STOP at
// 10; BeerRunStateText checks against these two ends.
constexpr const char* kStateTexts[] = {
    ">>>>>>>>> Wait state\n",     ">>>>>>>>> Start state\n",          ">>>>>>>>> Find state\n",
    ">>>>>>>>> Approach fast state\n", ">>>>>>>>> Approach state\n",   ">>>>>>>>> Reached state\n",
    ">>>>>>>>> Backup state\n",   ">>>>>>>>> Return state\n",         ">>>>>>>>> Turn state\n",
    ">>>>>>>>> Drunk  state\n",   ">>>>>>>>> Stop state\n"};

constexpr int kWaitPollMs = 20;
constexpr int kDrinkTakenPollMs = 100;
constexpr int kNextPassMs = 5000;
constexpr int kBeforeBackupMs = 2000;
constexpr double kSearchTime = 10.0;  // [s] of the approaches
constexpr double kBackupDistance = -50.0;  // [cm]
constexpr double kMarkerSearchRotation = 360.0;  // [deg]

}  // namespace

const char* BeerRunStateText(int state) {
  if (state < BR_WAIT || state > BR_STOP) return "";
  return kStateTexts[state];
}

BeerRun::BeerRun(CRobot& robot, ObjectTracker& tracker, std::string configFile,
                 ErrandHost* host, std::string logPath, double pauseScale)
    : m_robot(robot),
      m_tracker(tracker),
      m_configFile(std::move(configFile)),
      m_host(host),
      m_logPath(std::move(logPath)),
      m_pauseScale(pauseScale) {}

// The quit flag is set before the wake event, so the thread finds m_quit true whether it sleeps in
// Pause or in WaitForWake. The join has to come before the members go, since the thread uses them
// to its end, including the call of the finish function.
BeerRun::~BeerRun() {
  {
    // Changed under the lock that Pause waits with, so the notification cannot fall between its
    // test of m_quit and its sleep.
    std::lock_guard lock(m_quitLock);
    m_quit = true;
  }
  m_quitChanged.notify_all();
  m_stopFlag.store(true);
  m_state.store(BR_STOP);
  m_wake.Set();
  if (m_thread.joinable()) m_thread.join();
  // No notice reaches the errand once it is gone.
  m_robot.SetErrandCallbacks(nullptr, nullptr, nullptr);
}

void BeerRun::Start(FinishFunction finish, void* context) {
  // Only the step from 0 to 1 starts a thread. A second Start raises the count to 2 and returns;
  // Stop puts it back to 0, whatever it had reached.
  if (m_startCount.fetch_add(1) + 1 != 1) return;
  // A thread that ended after an earlier stop is joined before the next one starts.
  if (m_thread.joinable()) m_thread.join();
  m_finish = finish;
  m_finishContext = context;
  // Read on the caller's thread while no errand thread exists, so m_settings needs no lock.
  ReadConfig();
  // Set before the thread exists, so Running does not report false between Start and the thread's
  // first step.
  m_threadRunning.store(true);
  m_thread = std::thread(&BeerRun::Thread, this);
}

void BeerRun::Stop() {
  if (m_state.load() == BR_STOP) return;
  m_state.store(BR_STOP);
  m_stopFlag.store(true);
  // A thread asleep in WaitForWake goes on at once; one in Pause sleeps on to the end of it, as
  // Pause watches only m_quit.
  m_wake.Set();
  if (m_host != nullptr) m_host->Beep(false);
  m_startCount.store(0);
}

void BeerRun::ReadConfig() {
  ConfigFile& config = *ConfigFile::Open(m_configFile);
  config.Read(config::kBeerRunType);  // read, without effect
  Settings& s = m_settings;
  s.marker1StopDist = config.Read(config::kMarker1StopDist);
  s.marker1StopThres = config.Read(config::kMarker1StopThres);
  s.marker1StopDistB = config.Read(config::kMarker1StopDistB);
  s.marker1StopThresB = config.Read(config::kMarker1StopThresB);
  s.marker1FaceSpeed = config.Read(config::kMarker1FaceSpeed);
  s.marker1FaceThres = config.Read(config::kMarker1FaceThres);
  s.marker2StopDist = config.Read(config::kMarker2StopDist);
  s.marker2StopThres = config.Read(config::kMarker2StopThres);
  s.marker2StopDistB = config.Read(config::kMarker2StopDistB);
  s.marker2StopThresB = config.Read(config::kMarker2StopThresB);
  s.marker2FaceSpeed = config.Read(config::kMarker2FaceSpeed);
  s.marker2FaceThres = config.Read(config::kMarker2FaceThres);
  s.beerFaceSpeed = config.Read(config::kBeerFaceSpeed);
  s.beerFaceThres = config.Read(config::kBeerFaceThres);
  s.finalTurnAngle = config.Read(config::kFinalTurnAngle);
  s.markerFastMaxSpeed = config.Read(config::kMarkerFastMaxSpeed);
  s.markerSlowSpeed = config.Read(config::kMarkerSlowSpeed);
}

// ---- log, pauses and notices -----------------------------------------------------------------

void BeerRun::Log(const char* text) {
  std::lock_guard lock(m_logLock);
  // The file is opened and closed for each text, so earlier lines do not sit in a buffer of this
  // program. If it cannot be opened, the text is dropped silently.
  if (FILE* file = std::fopen(m_logPath.c_str(), "a")) {
    std::fputs(text, file);
    std::fclose(file);
  }
}

void BeerRun::LogState() { Log(BeerRunStateText(m_state.load())); }

bool BeerRun::Pause(int ms) {
  std::unique_lock lock(m_quitLock);
  // Scaled in microseconds so that short pauses survive a small scale: 20 ms at 0.01 is 200
  // microseconds, where whole milliseconds would give 0.
  const auto wait = std::chrono::microseconds(static_cast<long long>(ms * 1000.0 * m_pauseScale));
  return !m_quitChanged.wait_for(lock, wait, [this] { return m_quit; });
}

// True only means that the errand is not being destroyed. A stop wakes it with true as well, so
// callers read m_state afterwards.
bool BeerRun::WaitForWake() {
  m_wake.Wait();
  std::lock_guard lock(m_quitLock);
  return !m_quit;
}

// After a refusal Stop sets the wake event, so the WaitForWake that follows the command returns
// and the caller finds BR_STOP.
void BeerRun::Check(RobotStatus result) {
  if (result != RS_SUCCESS) Stop();
}

void BeerRun::Command(const std::function<RobotStatus(const CommandOptions&)>& command) {
  RobotStatus result = RS_FAILED;
  {
    // Notices wait for this lock in IsOwn until m_sequence is stored. The mutex is not recursive,
    // so a notice must not be delivered on this thread from inside the command.
    std::lock_guard lock(m_sequenceLock);
    CommandSequence sequence = 0;
    result = command(CommandOptions{nullptr, &sequence});
    m_sequence = sequence;
  }
  Check(result);
}

bool BeerRun::IsOwn(CommandSequence sequence) {
  std::lock_guard lock(m_sequenceLock);
  // 0 stands for no command, as in m_sequence before the first one, so a notice numbered 0 is not
  // taken as the errand's own.
  return sequence != 0 && sequence == m_sequence;
}

void BeerRun::OnCompletion(RobotState* state, CommandSequence sequence, void* context) {
  auto* self = static_cast<BeerRun*>(context);
  if (!self->IsOwn(sequence)) return;  // another part of the program commanded the robot
  // m_state already holds the following step, so a success only has to wake the thread.
  if (state->status == RS_SUCCESS) {
    self->m_wake.Set();
  } else if (state->status >= RS_FAILED) {
    // Every final status other than success ends the run; a preemption (3) is the errand's
    // own next command.
    self->Stop();
  }
}

void BeerRun::OnProgress(RobotState* state, CommandSequence sequence, void* context) {
  auto* self = static_cast<BeerRun*>(context);
  if (state->status != RS_LOST_TARGET || !self->IsOwn(sequence)) return;
  // BR_FIND replaces the step that was set in advance, so the woken loop faces the object again
  // instead of going on as if it had arrived.
  self->m_state.store(BR_FIND);
  self->m_wake.Set();
  // Written back into the caller's structure, which then reads as executing and no longer as lost.
  state->status = RS_EXECUTING;
}

// ---- the thread ------------------------------------------------------------------------------

void BeerRun::Thread() {
  // Empties the log of an earlier run; Log appends from here on.
  if (FILE* file = std::fopen(m_logPath.c_str(), "w")) std::fclose(file);
  ConfigFile& config = *ConfigFile::Open(m_configFile);
  config.Read(config::kBeerRunType);
  m_robot.SetErrandCallbacks(&BeerRun::OnCompletion, &BeerRun::OnProgress, this);
  m_tracker.SetObjectName("");

  for (;;) {
    // ---- a pass --------------------------------------------------------------------------------
    m_wake.Reset();
    m_state.store(BR_WAIT);
    m_stopFlag.store(false);
    if (m_host != nullptr) m_host->Beep(true);
    std::string drink;
    LogState();
    while (m_state.load() == BR_WAIT) {
      const ObjectTrack track = m_tracker.Get();
      // The markers are passed over because they are the places to drive to; any other named
      // sighting is taken as the drink.
      if (track.found && !track.seenName.empty() && track.seenName != m_firstMarker &&
          track.seenName != m_secondMarker) {
        drink = track.seenName;
        int expected = BR_WAIT;
        // Moves on only from BR_WAIT, so a stop that came in since the loop's test is kept.
        m_state.compare_exchange_strong(expected, BR_START);
        break;
      }
      if (!Pause(kWaitPollMs)) break;
    }
    if (m_state.load() == BR_STOP) {
      m_stopFlag.store(true);
    } else {
      std::string sound;
      // A drink without an entry in drink_names is fetched all the same, just unannounced.
      if (config.GetString("drink_names", drink, sound) && m_host != nullptr) {
        m_host->PlaySound(sound, false);
      }
      ReachFirstMarkerAndFetch(drink);
      if (m_state.load() != BR_STOP) {
        const Settings& s = m_settings;
        ApproachMarker(m_secondMarker, s.marker2FaceSpeed, s.marker2FaceThres, s.marker2StopDist,
                       s.marker2StopThres, s.marker2StopDistB, s.marker2StopThresB, true);
        FinalTurn();
        Log("breaking out of getbeermarker\n");
        m_tracker.SetObjectName("");
        // Sent without Command, so its number is not kept, its notices are not taken as the
        // errand's own and a refusal does not stop the run.
        m_robot.MoveVW(0.0, 0.0);
        LogState();
        if (m_state.load() != BR_STOP && !m_stopFlag.load() && m_host != nullptr) {
          m_host->PlaySound("wav/thereugo1.wav", true);
        }
      }
    }
    Log("Exiting");
    LogState();
    if (m_stopFlag.load() || !WaitForDrinkTaken()) {
      Log("Stopping!!!");
      m_state.store(BR_STOP);
      break;
    }
  }
  m_threadRunning.store(false);
  // Called on the errand's own thread, so the function must not destroy the errand or start it
  // again: both would join the thread they run on.
  if (m_finish != nullptr) m_finish(0, m_finishContext);
}

// Between passes: the right wheel's reading flag says whether the drink is still there; a
// flag that is not 0 starts the next pass after 5 s. False when the run is stopped meanwhile
// (the thread then ends, so that a later start does not find it running).
bool BeerRun::WaitForDrinkTaken() {
  for (;;) {
    const int adR = m_robot.GetState().adR;
    char line[32];
    std::snprintf(line, sizeof line, "adr: %d\n", adR);
    Log(line);
    const bool taken = adR != 0;
    // The pause comes before the stop test, so a stop is noticed after at most one poll of 100 ms,
    // or after the 5 s once the drink is gone.
    if (!Pause(taken ? kNextPassMs : kDrinkTakenPollMs) || m_stopFlag.load()) return false;
    if (taken) return true;
  }
}

void BeerRun::ReachFirstMarkerAndFetch(const std::string& drink) {
  const Settings& s = m_settings;
  ApproachMarker(m_firstMarker, s.marker1FaceSpeed, s.marker1FaceThres, s.marker1StopDist,
                 s.marker1StopThres, s.marker1StopDistB, s.marker1StopThresB, false);
  if (m_state.load() == BR_STOP) return;
  LogState();
  if (m_state.load() != BR_REACHED) {
    if (m_host != nullptr) {
      m_host->ShowMessage("Failed to reach first marker!", "Beer Run");
    } else {
      Log("Failed to reach first marker!\n");
    }
    return;
  }
  FetchDrink(drink);
  Log("After beer\n");
}

// Takes three commands when nothing goes wrong: a turn to face the marker, a fast drive to
// stopDistance and a slow one to slowStopDistance. With the default settings the first marker is
// neared to 100 at speed 20, then to 65 at speed 5. A lost target on the way begins again with the
// turn.
void BeerRun::ApproachMarker(const std::string& name, double faceThreshold,
                             double faceMinBearing, double stopDistance, double stopThreshold,
                             double slowStopDistance, double slowStopThreshold, bool second) {
  const double a = second ? 180.0 : 0.0;
  // The loop has no case for BR_START or BR_RETURN, the states a pass arrives with; left in one of
  // them it would wait without having sent a command.
  m_state.store(BR_FIND);
  for (;;) {
    int state = m_state.load();
    // BR_REACHED was stored when the slow drive was sent; finding it here after the wake means
    // that the drive has succeeded.
    if (state == BR_REACHED || state == BR_STOP) return;
    LogState();
    // The state that follows is set before the command, so that a quick notice's change of
    // the state is never overwritten here.
    switch (state) {
      case BR_FIND:
        m_state.compare_exchange_strong(state, BR_APPROACH_FAST);
        // A full turn to find the marker: the facing ends with a failure once it has turned
        // by the search rotation without a sighting, and a rotation of 0 or -180 made it fail
        // at the first step before the camera's first report.
        Command([&](const CommandOptions& own) {
          return m_robot.FaceObject(name.c_str(), faceThreshold, faceMinBearing, a,
                                    kMarkerSearchRotation, own);
        });
        break;
      case BR_APPROACH_FAST:
        m_state.compare_exchange_strong(state, BR_APPROACH);
        Command([&](const CommandOptions& own) {
          return m_robot.GotoObject(name.c_str(), stopDistance, stopThreshold,
                                    m_settings.markerFastMaxSpeed, kSearchTime, own);
        });
        // Played once the fast drive has been sent, and again whenever a lost target brings this
        // step back. A refused command has set m_stopFlag by now, which keeps it silent.
        if (!second && !m_stopFlag.load() && m_host != nullptr) {
          m_host->PlaySound("wav/seefridge1.wav", false);
        }
        break;
      case BR_APPROACH:
        m_state.compare_exchange_strong(state, BR_REACHED);
        Command([&](const CommandOptions& own) {
          return m_robot.GotoObject(name.c_str(), slowStopDistance, slowStopThreshold,
                                    m_settings.markerSlowSpeed, kSearchTime, own);
        });
        break;
      default:
        break;
    }
    if (!WaitForWake()) return;
  }
}

// Same scheme as ApproachMarker: face the drink, dock on it, back up. BR_RETURN is stored along
// with the command to back up, and the loop ends when that command's success wakes it. A drink
// lost from sight leads back to BR_FIND.
void BeerRun::FetchDrink(const std::string& drink) {
  m_state.store(BR_FIND);
  for (;;) {
    int state = m_state.load();
    if (state == BR_RETURN || state == BR_STOP) return;
    LogState();
    switch (state) {
      case BR_FIND:
        m_state.compare_exchange_strong(state, BR_APPROACH);
        Command([&](const CommandOptions& own) {
          return m_robot.FaceObject(drink.c_str(), m_settings.beerFaceSpeed,
                                    m_settings.beerFaceThres, -45.0, 45.0, own);
        });
        break;
      case BR_APPROACH:
        m_state.compare_exchange_strong(state, BR_BACKUP);
        Command([&](const CommandOptions& own) {
          return m_robot.DockObject(drink.c_str(), 0.0, 0.0, own);
        });
        break;
      case BR_BACKUP:
        if (!Pause(kBeforeBackupMs)) return;
        m_state.compare_exchange_strong(state, BR_RETURN);
        Command([&](const CommandOptions& own) { return m_robot.Move(kBackupDistance, own); });
        break;
      default:
        break;
    }
    if (!WaitForWake()) return;
  }
}

void BeerRun::FinalTurn() {
  if (m_state.load() == BR_STOP) return;
  LogState();
  int state = m_state.load();
  m_state.compare_exchange_strong(state, BR_DRUNK);
  Command([&](const CommandOptions& own) { return m_robot.Rotate(m_settings.finalTurnAngle, own); });
  // The result is not needed here, since Thread tests m_state and m_stopFlag before it plays the
  // closing sound.
  WaitForWake();
}

}  // namespace orvo::robot
