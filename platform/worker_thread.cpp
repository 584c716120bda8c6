#include "platform/worker_thread.h"

namespace orvo::platform {

CWorkerThread::CWorkerThread() = default;

CWorkerThread::~CWorkerThread() { Stop(); }

void CWorkerThread::Start() {
  Stop();
  m_ended.store(false, std::memory_order_relaxed);
  m_exitCode = 0;
  m_pThread = std::make_unique<std::thread>(&CWorkerThread::ThreadEntry, this);
}

void CWorkerThread::Stop() {
  if (m_pThread == nullptr) return;
  m_stopEvent.Set();
  if (m_pThread->joinable()) m_pThread->join();
  m_stopEvent.Reset();
  m_pThread.reset();
}

void CWorkerThread::ThreadEntry(CWorkerThread* self) {
  const unsigned code = self->Run();
  self->m_exitCode = code;
  // Last touch of the object by this thread: the owner may read everything from here on.
  self->m_ended.store(true, std::memory_order_release);
}

}  // namespace orvo::platform
