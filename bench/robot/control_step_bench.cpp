// The robot core's control step over the motor-board simulator with wire-time emulation at
// 250000 baud, paced at the default control period of 10 ms while the robot drives a program of
// moves, turns and points (the motor boards' watchdogs run in real time beside it). For each
// step: its duration, and the wire time of the exchanges it made (requests and replies at 11
// bits a byte), the lower bound of any step over this line. Meanwhile another thread reads the
// pose every millisecond and times each read.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/robot_stack.h"
#include "robot/robot.h"
#include "sim/motor_board_simulator.h"

namespace {

using namespace orvo;
using Clock = std::chrono::steady_clock;

constexpr int kBaud = 250000;
constexpr int kBitsPerByte = 11;
constexpr auto kPeriod = std::chrono::milliseconds(10);

// [s] on the wire for the exchanges in the simulator's log.
double WireSeconds(const std::vector<sim::LoggedCommand>& log) {
  std::size_t bytes = 0;
  for (const sim::LoggedCommand& entry : log) {
    bytes += 4 + 2 * entry.data.size();                       // request: header, command, data
    if (entry.answered) bytes += 2 + 2 * entry.reply.size();  // reply: header, words
  }
  return static_cast<double>(bytes * kBitsPerByte) / kBaud;
}

// Issues the next command of the program whenever the previous one has ended.
class Program {
 public:
  explicit Program(robot::CRobot& robot) : m_robot(robot) {
    robot.SetCompletionCallback(
        [](robot::RobotState*, robot::CommandSequence, void* self) {
          static_cast<Program*>(self)->m_ended = true;
        },
        this);
  }
  void Next() {
    if (!m_ended.exchange(false)) return;
    switch (m_index++ % 5) {
      case 0: m_robot.Move(60); break;
      case 1: m_robot.Rotate(90); break;
      case 2: m_robot.GotoXY(40, 30, 0, 0); break;
      case 3: m_robot.Move(-30); break;
      case 4: m_robot.Rotate(-135); break;
    }
  }

 private:
  robot::CRobot& m_robot;
  std::atomic<bool> m_ended{true};
  int m_index = 0;
};

void BM_ControlStepWireTime(benchmark::State& state) {
  bench::RealRobotStack stack;
  std::string error;
  if (!stack.Start("[hardware]\nbaud_rate=" + std::to_string(kBaud) + "\n", false, &error)) {
    std::fprintf(stderr, "no simulated robot: %s\n", error.c_str());
    state.SkipWithError("the simulated robot did not start");
    return;
  }
  Program program(*stack.core);

  // The pose reader: every millisecond, as a busy GUI or camera thread might.
  std::atomic<bool> stop{false};
  std::vector<double> poseWaits;  // [us]
  std::thread reader([&] {
    while (!stop.load()) {
      double x = 0.0, y = 0.0, theta = 0.0;
      const auto begin = Clock::now();
      stack.core->GetPose(&x, &y, &theta);
      poseWaits.push_back(std::chrono::duration<double, std::micro>(Clock::now() - begin).count());
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });

  std::vector<double> steps;  // [ms]
  std::vector<double> wire;   // [ms]
  Clock::time_point next = Clock::now();
  for (auto _ : state) {
    program.Next();
    // The watchdogs' exchanges between steps are not the step's; those during it count.
    stack.simulator->Bus().ClearCommandLog();
    robot::RobotState record{};
    const auto begin = Clock::now();
    stack.core->ControlStep(&record, nullptr);
    const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    state.SetIterationTime(seconds);
    steps.push_back(seconds * 1000.0);
    wire.push_back(WireSeconds(stack.simulator->Bus().CommandLog()) * 1000.0);
    next += kPeriod;
    std::this_thread::sleep_until(next);
  }
  stop = true;
  reader.join();
  stack.core->DeactivateHardware();

  state.counters["step_median_ms"] = bench::Percentile(steps, 0.5);
  state.counters["step_p99_ms"] = bench::Percentile(steps, 0.99);
  state.counters["step_max_ms"] = bench::Percentile(steps, 1.0);
  state.counters["wire_median_ms"] = bench::Percentile(wire, 0.5);
  state.counters["wire_p99_ms"] = bench::Percentile(wire, 0.99);
  state.counters["over_period"] =
      static_cast<double>(std::count_if(steps.begin(), steps.end(), [](double ms) {
        return ms > 10.0;
      }));
  state.counters["getpose_p99_us"] = bench::Percentile(poseWaits, 0.99);
  state.counters["getpose_max_us"] = bench::Percentile(poseWaits, 1.0);
  state.counters["getpose_reads"] = static_cast<double>(poseWaits.size());
}

BENCHMARK(BM_ControlStepWireTime)
    ->Iterations(3000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
