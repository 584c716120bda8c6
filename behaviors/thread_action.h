#pragma once
// An action carried out by a worker thread: Start runs Execute on a new thread (stopping a
// previous run first), the thread stores Execute's value as the result as its last step, and
// the action is done once the thread has ended. Stop blocks until the thread has ended, so
// Execute must watch m_stopEvent or end by itself in bounded time. A derived action whose
// Execute uses its own members calls Stop in its destructor.

#include "behaviors/action.h"
#include "platform/worker_thread.h"

namespace orvo::behaviors {

class CThreadAction : public CAction, public platform::CWorkerThread {
 public:
  CThreadAction() = default;
  ~CThreadAction() override;

  // True when no thread exists or the thread has ended.
  bool IsDone() override;
  void Stop() override;
  // Marks the action started and starts the thread. The result is not reset: an action that
  // needs a fresh one clears it itself.
  virtual void Start();

 protected:
  // Runs on the worker thread; its value becomes the result.
  virtual int Execute() = 0;

 private:
  unsigned Run() final;
};

}  // namespace orvo::behaviors
