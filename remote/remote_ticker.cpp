/*
 * Calls the connection's Tick after each timer wait; Start stops a running thread before replacing
 * the connection it reads.
 */
#include "remote/remote_ticker.h"

#include "remote/remote_connection.h"

namespace orvo::remote {

void CRemoteTicker::Start(CRemoteConnection* connection) {
  Stop();
  m_connection = connection;
  platform::CWorkerThread::Start();
}

unsigned CRemoteTicker::Run() {
  while (m_timer.WaitTick(m_stopEvent)) m_connection->Tick();
  return 0;
}

}  // namespace orvo::remote
