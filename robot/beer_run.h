#pragma once
// The demonstration errand: a scripted show of the motion commands on a thread of its own,
// started by the robot core instead of the start-up controller when config.txt [debug]
// beer_run is set. Each pass waits until a recognised object other than the two markers
// ("Fridge", "Bookshelf") is shown to the camera (the drink), announces it, drives to the first
// marker, turns to the drink, docks on it and backs up, drives to the second marker, turns by a
// set angle, stops and plays a closing sound. Its steps are logged to "brlog.txt".
//
// Sightings: while it waits for a drink the object tracker's object name is empty, and the
// camera side reports every recognised object to the tracker then (ObjectTracker::Update).
//
// It registers the robot core's errand callbacks (apart from the ones the program's motion
// action registers) and heeds only the notices of its own latest command: a success wakes the
// thread for the next step, a lost target during an approach sends it back to facing the
// marker, a failure or any other final status stops the run. Stop ends a run; the destructor
// also ends the thread and joins it.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "platform/event.h"
#include "robot/robot.h"

namespace orvo::robot {

class ErrandHost;
class ObjectTracker;

enum BeerRunState : int {
  BR_WAIT = 0,
  BR_START = 1,
  BR_FIND = 2,
  BR_APPROACH_FAST = 3,
  BR_APPROACH = 4,
  BR_REACHED = 5,
  BR_BACKUP = 6,
  BR_RETURN = 7,
  BR_TURN = 8,
  BR_DRUNK = 9,
  BR_STOP = 10,
};

// The line logged for a state.
const char* BeerRunStateText(int state);

class BeerRun {
 public:
  using FinishFunction = void (*)(int, void*);

  struct Settings {
    double marker1StopDist = 100.0, marker1StopThres = 15.0;
    double marker1StopDistB = 65.0, marker1StopThresB = 5.0;
    double marker1FaceSpeed = 2.0, marker1FaceThres = 2.0;
    double marker2StopDist = 170.0, marker2StopThres = 15.0;
    double marker2StopDistB = 140.0, marker2StopThresB = 5.0;
    double marker2FaceSpeed = 2.0, marker2FaceThres = 5.0;
    double beerFaceSpeed = 1.0, beerFaceThres = 5.0;
    double finalTurnAngle = 45.0;
    double markerFastMaxSpeed = 20.0, markerSlowSpeed = 5.0;
  };

  // `host` may be null (no sounds, beeps or message box; the message goes to the log).
  // `pauseScale` multiplies the errand's pauses (tests shorten them).
  BeerRun(CRobot& robot, ObjectTracker& tracker, std::string configFile, ErrandHost* host,
          std::string logPath = "brlog.txt", double pauseScale = 1.0);
  ~BeerRun();
  BeerRun(const BeerRun&) = delete;
  BeerRun& operator=(const BeerRun&) = delete;

  // Starts the thread unless a run is going; `finish` (may be null) is called with (0,
  // context) when the thread ends after a stop.
  void Start(FinishFunction finish, void* context);
  // Ends the run (the thread ends after its current step).
  void Stop();
  int State() const { return m_state.load(); }
  bool Running() const { return m_threadRunning.load(); }
  const std::string& FirstMarker() const { return m_firstMarker; }
  const std::string& SecondMarker() const { return m_secondMarker; }

 private:
  static void OnCompletion(RobotState* state, CommandSequence sequence, void* context);
  static void OnProgress(RobotState* state, CommandSequence sequence, void* context);

  void Thread();
  void ReadConfig();
  void Log(const char* text);
  void LogState();
  // Sleeps (scaled); false when the errand is being destroyed.
  bool Pause(int ms);
  // Waits for the wake event; false when the errand is being destroyed.
  bool WaitForWake();
  // A command's result: anything but acceptance stops the run.
  void Check(RobotStatus result);
  // Issues one of the errand's commands (given the options to pass) and keeps its number, under
  // the lock that its notices take, so that a notice that comes at once is known as the
  // errand's own; then Check.
  void Command(const std::function<RobotStatus(const CommandOptions&)>& command);
  // The notice is about the errand's latest command.
  bool IsOwn(CommandSequence sequence);
  bool WaitForDrinkTaken();
  void ReachFirstMarkerAndFetch(const std::string& drink);
  void ApproachMarker(const std::string& name, double faceThreshold, double faceMinBearing,
                      double stopDistance, double stopThreshold, double slowStopDistance,
                      double slowStopThreshold, bool second);
  void FetchDrink(const std::string& drink);
  void FinalTurn();

  CRobot& m_robot;
  ObjectTracker& m_tracker;
  const std::string m_configFile;
  ErrandHost* const m_host;
  const std::string m_logPath;
  const double m_pauseScale;
  const std::string m_firstMarker = "Fridge";
  const std::string m_secondMarker = "Bookshelf";

  std::atomic<int> m_state{BR_WAIT};
  std::atomic<bool> m_stopFlag{false};
  std::atomic<long> m_startCount{0};
  std::atomic<bool> m_threadRunning{false};
  platform::Event m_wake{platform::Event::Mode::Auto};
  Settings m_settings;  // written before the thread starts
  FinishFunction m_finish = nullptr;
  void* m_finishContext = nullptr;

  std::mutex m_quitLock;
  std::condition_variable m_quitChanged;
  bool m_quit = false;
  std::thread m_thread;
  std::mutex m_logLock;
  std::mutex m_sequenceLock;
  CommandSequence m_sequence = 0;  // of the errand's latest command; guarded by m_sequenceLock
};

}  // namespace orvo::robot
