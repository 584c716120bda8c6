#pragma once
// What every action of a behaviour offers the run engine: whether it was started since the
// engine last cleared the flag, whether it is done, how its last run ended, and a way to stop
// it. By convention a non-zero result means success.
//
// The operations are called on the GUI thread; the result may be written by the thread that
// carries the action out (hence atomic).

#include <atomic>

namespace orvo::behaviors {

class CAction {
 public:
  virtual ~CAction() = default;
  CAction() = default;
  CAction(const CAction&) = delete;
  CAction& operator=(const CAction&) = delete;

  virtual bool IsDone() = 0;
  virtual int GetResult() { return m_result.load(); }
  virtual void Stop() = 0;
  virtual bool WasStarted() { return m_bStarted.load(); }
  virtual void ClearStarted() { m_bStarted.store(false); }

 protected:
  std::atomic<int> m_result{0};
  std::atomic<bool> m_bStarted{false};
};

}  // namespace orvo::behaviors
