#pragma once
// The 100 ms ticker of a remote-control connection: a thread of its own that counts down the
// connection's idle timers while the connection loop runs. Its timer is injectable: tests give
// it one that never fires and step the connection's ticks by hand.

#include <chrono>

#include "platform/event.h"
#include "platform/worker_thread.h"

namespace orvo::remote {

class CRemoteConnection;

class RemoteTickTimer {
 public:
  virtual ~RemoteTickTimer() = default;
  // Waits for the next tick; false when `stop` was set first.
  virtual bool WaitTick(platform::Event& stop) = 0;
};

// Ticks every 100 ms.
class SystemTickTimer final : public RemoteTickTimer {
 public:
  bool WaitTick(platform::Event& stop) override { return !stop.WaitFor(std::chrono::milliseconds(100)); }
};

// Never ticks: the test steps CRemoteConnection::Tick itself.
class ManualTickTimer final : public RemoteTickTimer {
 public:
  bool WaitTick(platform::Event& stop) override {
    stop.Wait();
    return false;
  }
};

class CRemoteTicker final : public platform::CWorkerThread {
 public:
  explicit CRemoteTicker(RemoteTickTimer& timer) : m_timer(timer) {}
  ~CRemoteTicker() override { Stop(); }
  // Starts ticking for `connection` (Stop first when it runs).
  void Start(CRemoteConnection* connection);
  using platform::CWorkerThread::Stop;

 protected:
  unsigned Run() override;

 private:
  using platform::CWorkerThread::Start;
  RemoteTickTimer& m_timer;
  CRemoteConnection* m_connection = nullptr;
};

}  // namespace orvo::remote
