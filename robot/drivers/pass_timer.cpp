/*
 * Builds the stoppable wait on one manual-reset event, so a stop holds until Restart clears it.
 */
#include "robot/drivers/pass_timer.h"

namespace orvo::drivers {

bool SteadyPassTimer::Wait(std::chrono::milliseconds period) { return !m_stopped.WaitFor(period); }

void SteadyPassTimer::Stop() { m_stopped.Set(); }

void SteadyPassTimer::Restart() { m_stopped.Reset(); }

}  // namespace orvo::drivers
