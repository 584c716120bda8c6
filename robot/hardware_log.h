#pragma once
// The hardware log: the robot side's developer trace in "hwlog.txt" in the process's current
// folder. Every line is appended on its own (the file is opened, written with one write and
// closed), behind a local time stamp "MM/DD/YY hh:mm:ss.mmm:  ". Off until HwLogEnable(true).

#include "platform/clock.h"

namespace orvo::robot {

inline constexpr const char* kHardwareLogFile = "hwlog.txt";

void HwLogEnable(bool on);
bool HwLogIsEnabled();

// Writes one line whether the log is on or not; callers test the switch first. The text
// carries its own line end where it has one. A line that cannot be written is lost.
void HwLogWrite(const char* text);

// When on: "vl: %0.2f vr: %0.2f al: %0.2f ar: %0.2f \n".
void HwLogWheels(double vl, double vr, double al, double ar);

// When on: the printf-formatted text, cut to 299 characters.
void HwLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// When on: the printf-formatted text, cut to 499 characters; the code is not printed.
void HwLogError(int code, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The clock of the time stamps; null restores the system's wall clock. The clock must outlive
// its use by the log.
void HwLogSetClock(const platform::WallClock* clock);

}  // namespace orvo::robot
