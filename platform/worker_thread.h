#pragma once
// One worker thread that runs a virtual Run, with a manual-reset stop event that Stop sets to
// ask Run to end. The owner starts it, stops it and joins it; the thread never deletes itself.
//
// Start and Stop are called by the owner's thread only (one thread at a time). The ended flag
// is published by the thread after Run has returned (release), so a reader that sees it set
// (acquire) also sees everything Run wrote, its result included. A class whose Run uses
// members of its own must call Stop in its own destructor: by the time this base's destructor
// stops the thread, those members are gone.

#include <atomic>
#include <memory>
#include <thread>

#include "platform/event.h"

namespace orvo::platform {

class CWorkerThread {
 public:
  CWorkerThread();
  virtual ~CWorkerThread();
  CWorkerThread(const CWorkerThread&) = delete;
  CWorkerThread& operator=(const CWorkerThread&) = delete;

  // Stops a previous thread first, then starts a new one that runs Run.
  void Start();
  // Nothing when no thread exists; otherwise sets the stop event, joins the thread, resets the
  // event and releases the thread object.
  void Stop();

  bool HasThread() const { return m_pThread != nullptr; }
  // True once the current thread's Run has returned (false while no thread exists).
  bool HasEnded() const { return m_ended.load(std::memory_order_acquire); }
  // Run's return value; meaningful once HasEnded.
  unsigned ExitCode() const { return m_exitCode; }

 protected:
  // The body of the thread; its return value becomes the exit code. Watches m_stopEvent.
  virtual unsigned Run() = 0;

  Event m_stopEvent{Event::Mode::Manual, false};

 private:
  static void ThreadEntry(CWorkerThread* self);

  std::unique_ptr<std::thread> m_pThread;
  std::atomic<bool> m_ended{false};
  unsigned m_exitCode = 0;
};

}  // namespace orvo::platform
