// The control thread's period in the program's own set-up: the main window and the shown
// controller debug window on Qt (offscreen), the control thread (CControlThread) over the
// robot core and the motor-board simulator with wire-time emulation at 250000 baud, the robot
// driving back and forth. Every wake-up of the control thread is timed; the deviation of each
// period (from one step's start to the next) from the control interval is what counts, and the
// lateness of each step against its deadline is shown beside it.
//
// Two cases of 60 s each (ORVO_BENCH_SECONDS sets another length):
//   gui_idle  the GUI thread waits for events (its timers, the debug window's refresh);
//   gui_busy  the GUI thread repaints the whole main window without pause while another
//             thread floods it with log lines (2000 a second), each added to the log list.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <mutex>
#include <thread>
#include <vector>

#include "app/app_log.h"
#include "app/control/control_thread.h"
#include "app/main_window/main_dlg.h"
#include "app/setting.h"
#include "app/ui/controller_debug_window.h"
#include "app/ui/main_window_view.h"
#include "app/ui/qt_gui_dispatcher.h"
#include "app/ui/qt_prompts.h"
#include "bench/support/robot_stack.h"
#include "robot/robot.h"
#include "sim/motor_board_simulator.h"

namespace {

using namespace orvo;
using Clock = robot::ControlTimer::Clock;

// The system's timer, noting when each sleep ended against its deadline.
class TimingTimer final : public robot::ControlTimer {
 public:
  struct Wake {
    Clock::time_point deadline;
    Clock::time_point woke;
  };

  // The loop reads the time once at its start and once after each step: the step's end.
  Clock::time_point Now() const override {
    const Clock::time_point now = m_steady.Now();
    if (m_stepEnds.size() < m_wakes.size()) m_stepEnds.push_back(now);
    return now;
  }
  bool SleepUntil(Clock::time_point deadline) override {
    if (!m_steady.SleepUntil(deadline)) return false;
    m_wakes.push_back({deadline, Clock::now()});  // read only after the thread has ended
    return true;
  }
  void Cancel() override { m_steady.Cancel(); }
  void Restart() override { m_steady.Restart(); }
  const std::vector<Wake>& Wakes() const { return m_wakes; }
  const std::vector<Clock::time_point>& StepEnds() const { return m_stepEnds; }

 private:
  robot::SteadyControlTimer m_steady;
  std::vector<Wake> m_wakes;
  mutable std::vector<Clock::time_point> m_stepEnds;  // the control thread's only
};

double Microseconds(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

std::chrono::seconds RunLength() {
  const char* text = std::getenv("ORVO_BENCH_SECONDS");
  const long seconds = text != nullptr ? std::strtol(text, nullptr, 10) : 60;
  return std::chrono::seconds(seconds > 0 ? seconds : 60);
}

void BM_ControlThreadPeriod(benchmark::State& state) {
  const bool busy = state.range(0) != 0;
  bench::RealRobotStack side;  // the robot side as the program has it, settling waits included
  std::string error;
  if (!side.Start("[debug]\nshow_control_dlg=1\n", true, &error)) {
    std::fprintf(stderr, "no simulated robot: %s\n", error.c_str());
    state.SkipWithError("the simulated robot did not start");
    return;
  }

  TimingTimer timer;
  app::ui::ControllerDebugWindow debugWindow(side.config);
  app::CControlThread thread(*side.core, {side.config, &timer, &debugWindow});
  app::ui::QtGuiDispatcher dispatcher;
  app::ui::QtPrompts prompts;
  app::ui::CMainWindowView view;
  app::MainWindowParts parts{};
  parts.controlThread = &thread;
  app::CMainDlg dialog({view.Controls(), view, prompts, dispatcher, side.folder.string(), false}, parts, "");
  view.SetDialog(&dialog);

  std::vector<double> deviations;  // [us], of each period from the interval
  std::vector<double> lateness;    // [us], of each step after its deadline
  std::uint64_t skipped = 0;
  std::uint64_t logLines = 0;
  std::uint64_t repaints = 0;
  for (auto _ : state) {
    dialog.OnInitDialog();
    view.show();
    dialog.OnPaint();  // the first paint starts the control thread

    std::atomic<bool> stop{false};
    std::thread logger;
    if (busy) {
      logger = std::thread([&] {
        auto next = Clock::now();
        while (!stop.load()) {
          app::LogPrintf("control period bench: log line %llu", static_cast<unsigned long long>(logLines++));
          next += std::chrono::microseconds(500);
          std::this_thread::sleep_until(next);
        }
      });
    }
    // The GUI thread's own loop: the robot driven back and forth (two seconds each way) and,
    // when busy, a repaint of the whole main window whenever no other event is waiting.
    QEventLoop loop;
    QTimer::singleShot(std::chrono::duration_cast<std::chrono::milliseconds>(RunLength()), &loop,
                       &QEventLoop::quit);
    double speed = 15.0;
    QTimer drive;
    QObject::connect(&drive, &QTimer::timeout, &loop, [&] {
      side.core->MoveVW(speed, 0.0);
      speed = -speed;
    });
    drive.start(2000);
    side.core->MoveVW(speed, 0.0);
    QTimer repaint;
    QObject::connect(&repaint, &QTimer::timeout, &loop, [&] {
      view.repaint();
      ++repaints;
    });
    if (busy) repaint.start(0);
    loop.exec();
    stop = true;
    if (logger.joinable()) logger.join();
    dialog.OnClose();  // ends the dialog: the control thread is joined and the motors go off
    skipped = thread.Skipped();
  }
  view.SetDialog(nullptr);
  app::LogSetWindow(nullptr, nullptr);
  app::LogSetFile("");
  app::CSetting::SetIniFile("", "");

  const std::vector<TimingTimer::Wake>& wakes = timer.Wakes();
  const double interval = Microseconds(thread.Period());
  for (std::size_t i = 0; i < wakes.size(); ++i) {
    lateness.push_back(Microseconds(wakes[i].woke - wakes[i].deadline));
    if (i > 0) deviations.push_back(std::fabs(Microseconds(wakes[i].woke - wakes[i - 1].woke) - interval));
  }
  std::vector<double> stepTimes;  // [us]
  for (std::size_t i = 0; i < timer.StepEnds().size(); ++i) {
    stepTimes.push_back(Microseconds(timer.StepEnds()[i] - wakes[i].woke));
  }
  state.counters["step_median_us"] = bench::Percentile(stepTimes, 0.5);
  state.counters["step_p99_us"] = bench::Percentile(stepTimes, 0.99);
  state.counters["step_max_us"] = bench::Percentile(stepTimes, 1.0);
  state.counters["steps"] = static_cast<double>(wakes.size());
  state.counters["skipped"] = static_cast<double>(skipped);
  state.counters["dev_median_us"] = bench::Percentile(deviations, 0.5);
  state.counters["dev_p99_us"] = bench::Percentile(deviations, 0.99);
  state.counters["dev_max_us"] = bench::Percentile(deviations, 1.0);
  state.counters["late_median_us"] = bench::Percentile(lateness, 0.5);
  state.counters["late_p99_us"] = bench::Percentile(lateness, 0.99);
  state.counters["late_max_us"] = bench::Percentile(lateness, 1.0);
  if (busy) {
    state.counters["repaints"] = static_cast<double>(repaints);
    state.counters["log_lines"] = static_cast<double>(logLines);
  }
}

BENCHMARK(BM_ControlThreadPeriod)
    ->ArgName("gui_busy")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace

// The Qt application lives in main, so that it goes before the process's exit handlers run
// (Qt's own clean-up at exit must not find it still alive).
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication application(argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
