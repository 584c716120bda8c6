// The demonstration errand over the whole stack, with scripted sightings fed to the tracker:
// markers do not start a pass, a drink does, and a failed command ends the run with its log.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "robot/beer_run.h"
#include "robot/errand_host.h"
#include "robot/tests/robot_rig.h"
#include "robot/tests/sighting_world.h"

namespace orvo::robot {
namespace {

using testing::RobotRig;

// Records each host call as one string, in call order. The mutex is needed because the run makes
// these calls while the test thread may be reading; Events hands out a copy for the same reason.
class RecordingHost final : public ErrandHost {
 public:
  void Beep(bool warning) override { Add(warning ? "warning beep" : "beep"); }
  void PlaySound(const std::string& file, bool) override { Add("sound " + file); }
  void ShowMessage(const std::string& text, const std::string&) override { Add("box " + text); }
  std::vector<std::string> Events() {
    std::lock_guard lock(m_lock);
    return m_events;
  }

 private:
  void Add(std::string event) {
    std::lock_guard lock(m_lock);
    m_events.push_back(std::move(event));
  }
  std::mutex m_lock;
  std::vector<std::string> m_events;
};

// A file that cannot be opened gives an empty string, so the log can be polled before it exists.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Stores the code plus one, so that 0 still means "not called" and a finish with code 0 shows as
// 1. The context must point to a std::atomic<int>.
void Finished(int code, void* context) { static_cast<std::atomic<int>*>(context)->store(code + 1); }

TEST(BeerRunTest, DrinkStartsAPassAndAFailureEndsTheRun) {
  RobotRig rig;
  ASSERT_TRUE(rig.Ready());
  RecordingHost host;
  const std::string log = rig.ConfigPath() + ".brlog.txt";
  std::atomic<int> finished{0};
  {
    // The inner block destroys the run before the results are checked; the host and the counter
    // are declared outside it and so outlive it.
    BeerRun run(rig.Robot(), rig.Objects(), rig.ConfigPath(), &host, log, 0.001);
    run.Start(&Finished, &finished);
    run.Start(&Finished, &finished);  // a run is going: no second thread
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Steps the rig while it waits, about once per millisecond, until the condition holds or the
    // shared deadline passes. The condition is asked once more at the end, so the result tells
    // success from a timeout.
    const auto until = [&](auto done) {
      while (!done() && std::chrono::steady_clock::now() < deadline) {
        rig.Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      return done();
    };
    // A marker shown in the wait state starts nothing.
    rig.Objects().Update(true, "Fridge", 320, 640, 100.0);
    // That nothing happens cannot be waited for, so the run gets fifty steps, at least 50 ms, in
    // which it could wrongly leave the wait state.
    for (int i = 0; i < 50; ++i) {
      rig.Step();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(run.State(), BR_WAIT);
    // A drink does; the first marker is never seen, and facing it gives up at once (its search
    // rotation is 0), which ends the run.
    rig.Objects().Update(true, "Cola", 320, 640, 100.0);
    ASSERT_TRUE(until([&] { return !run.Running(); }));
    EXPECT_EQ(run.State(), BR_STOP);
  }
  // 1 is code 0 plus one: the callback ran and reported 0.
  EXPECT_EQ(finished.load(), 1);
  const std::string text = ReadAll(log);
  // With a start position of 0, rfind can match only at the very beginning, which makes this a
  // prefix test.
  EXPECT_EQ(text.rfind(">>>>>>>>> Wait state\n>>>>>>>>> Find state\n", 0), 0u) << text;
  EXPECT_NE(text.find("Exiting>>>>>>>>> Stop state\nStopping!!!"), std::string::npos) << text;
  const std::vector<std::string> events = host.Events();
  // front() on an empty vector is undefined, so the test must stop here if nothing was recorded.
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front(), "warning beep");
}

TEST(BeerRunTest, AWholePassWithItsLog) {
  RobotRig rig;
  ASSERT_TRUE(rig.Ready());
  testing::SightingWorld world(rig);
  // The fridge ahead; the drink beside it; the bookshelf seen from where the robot backs up to.
  world.objects["Fridge"] = {160.0, 0.0};
  world.objects["Cola"] = {130.0, 20.0};
  world.objects["Bookshelf"] = {200.0, 30.0};
  RecordingHost host;
  const std::string log = rig.ConfigPath() + ".brlog.txt";
  BeerRun run(rig.Robot(), rig.Objects(), rig.ConfigPath(), &host, log, 0.001);
  // No callback is given; the loop below follows progress through the log instead.
  run.Start(nullptr, nullptr);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  int steps = 0;
  // Until the second pass has begun.
  while (std::chrono::steady_clock::now() < deadline && run.Running() &&
         ReadAll(log).find("adr: 255\n>>>>>>>>> Wait state") == std::string::npos) {
    // Sightings are reported before steps 0, 3, 6 and so on, one for every three steps of the rig.
    if (steps++ % 3 == 0) world.Report();
    rig.Step();
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  const std::string text = ReadAll(log);
  // These must appear in this order, though other text may stand between them. "Find state" and
  // "Approach state" each come three times, so their position matters as well as their presence.
  const char* expected[] = {">>>>>>>>> Wait state\n",
                            ">>>>>>>>> Find state\n",
                            ">>>>>>>>> Approach fast state\n",
                            ">>>>>>>>> Approach state\n",
                            ">>>>>>>>> Reached state\n",
                            ">>>>>>>>> Find state\n",
                            ">>>>>>>>> Approach state\n",
                            ">>>>>>>>> Backup state\n",
                            "After beer\n",
                            ">>>>>>>>> Find state\n",
                            ">>>>>>>>> Approach fast state\n",
                            ">>>>>>>>> Approach state\n",
                            ">>>>>>>>> Reached state\n",
                            "breaking out of getbeermarker\n",
                            ">>>>>>>>> Drunk  state\n",
                            "Exiting>>>>>>>>> Drunk  state\nadr: 255\n>>>>>>>>> Wait state\n"};
  // The search resumes behind the previous match, so the second "Find state" cannot be satisfied
  // by the first one.
  std::size_t at = 0;
  for (const char* line : expected) {
    const std::size_t found = text.find(line, at);
    // This has to end the test: npos plus the line's length wraps around, for the 21 characters of
    // the first entry to 20, and the search would restart near the top.
    ASSERT_NE(found, std::string::npos) << "missing " << line << " in\n" << text;
    at = found + std::string(line).size();
  }
  // One copy is kept for all the checks, since begin and end from two Events calls would belong to
  // different vectors.
  const std::vector<std::string> events = host.Events();
  EXPECT_NE(std::find(events.begin(), events.end(), "sound wav/seefridge1.wav"), events.end());
  EXPECT_NE(std::find(events.begin(), events.end(), "sound wav/thereugo1.wav"), events.end());
  // The count is exact, so a further warning beep fails the test just as a missing one does.
  EXPECT_EQ(std::count(events.begin(), events.end(), "warning beep"), 2);
}

}  // namespace
}  // namespace orvo::robot
