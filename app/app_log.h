#pragma once
// The application log: everything worth recording, one line at a time, from any thread. Each
// line is the local time "MM/DD/YY hh:mm:ss.mmm " followed by the message; it goes to the log
// window's list (on the GUI thread; other threads post it as WM_LOG_LINE) and is appended with
// "\r\n" to the log file, but only while logging is on and a log file is set.
//
// A line is at most 497 characters (a 500-byte line with "\r\n" and its NUL): a longer
// message, or an empty one, is dropped whole, never cut. Each line is written to the file with
// one write under the log's lock, so lines of different threads never mix.
//
// When the file cannot be written, logging switches itself off and the error is posted to the
// GUI thread as WM_LOG_ERROR, whose handler shows it in the log window; the logging thread
// (perhaps the control thread of a moving robot) never waits for the user.

#include <cstddef>
#include <string>
#include <string_view>

#include "app/log_window.h"
#include "platform/clock.h"
#include "platform/gui_dispatcher.h"

namespace orvo::app {

inline constexpr const char* kLogFileName = "orvo.log";
inline constexpr std::size_t kMaxLogLineLength = 497;
inline constexpr const char* kLogWriteErrorText =
    "Error writing to log file.\nLogging is now disabled.\n";
inline constexpr const char* kLogEraseErrorText = "Error writing to log file.\n";

// Formats and logs one message. Any thread.
void LogPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Logs a line that another computer logged: "(source) text", without a time stamp of its own
// (the text carries the other computer's). A text longer than 497 characters, or empty, is
// dropped, as a local message would be. Any thread.
void LogRemoteLine(std::string_view source, std::string_view text);

// Sets the log file (empty: none) and creates it when it is missing; an error here is left for
// the next write to report.
void LogSetFile(const std::string& path);

// The window that shows the lines and the dispatcher of its GUI thread, or both null. Registers
// the log's handlers of WM_LOG_LINE and WM_LOG_ERROR with the dispatcher. Call on the GUI
// thread; clear it before the window or the dispatcher goes.
void LogSetWindow(LogWindow* window, platform::GuiDispatcher* dispatcher);

// The logging switch (set from the setting EnableLogging; cleared by a file error).
void LogSetEnabled(bool on);
bool LogIsEnabled();

// Appends the text as it is to the log file. On failure logging is switched off and, the first
// time, the error is posted; false. False without a report when no log file is set.
bool LogAppend(std::string_view text);

// Empties the log file and (on the GUI thread) the log list. On failure posts the error and
// returns false; logging stays on.
bool LogErase();

// The clock of the time stamps; null restores the system's wall clock. The clock must outlive
// its use by the log.
void LogSetClock(const platform::WallClock* clock);

}  // namespace orvo::app
