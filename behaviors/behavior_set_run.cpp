// The behaviour set's run steps, handed to the run engine that runs the set.
#include "behaviors/behavior_set.h"
#include "behaviors/run_engine.h"

namespace orvo::behaviors {

bool CBehaviorSet::HasCurrentBehavior() const { return m_runEngine != nullptr && m_runEngine->HasCurrentBehavior(); }

void CBehaviorSet::SequencingStep() {
  if (m_runEngine != nullptr) m_runEngine->UpdateBehaviorSequence();
}

void CBehaviorSet::CheckAllCompleted() {
  if (m_runEngine != nullptr) m_runEngine->CheckBehaviorsCompleted();
}

void CBehaviorSet::Stop() {
  if (m_runEngine != nullptr) m_runEngine->StopBehaviors();
}

void CBehaviorSet::OnActivateApp(bool active) {
  if (m_runEngine != nullptr) m_runEngine->OnActivateApp(active);
}

}  // namespace orvo::behaviors
