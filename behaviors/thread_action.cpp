/*
 * Maps the action's start, stop and done calls onto the worker thread, whose Run override hands
 * Execute's value back to the action through m_result.
 */
#include "behaviors/thread_action.h"

namespace orvo::behaviors {

CThreadAction::~CThreadAction() { CWorkerThread::Stop(); }

bool CThreadAction::IsDone() { return !HasThread() || HasEnded(); }

void CThreadAction::Stop() { CWorkerThread::Stop(); }

void CThreadAction::Start() {
  m_bStarted.store(true);
  CWorkerThread::Start();
}

unsigned CThreadAction::Run() {
  const int result = Execute();
  m_result.store(result);
  return static_cast<unsigned>(result);
}

}  // namespace orvo::behaviors
